#pragma once
// Frames of the loading bar's animation: a plain left-to-right gradient, computed once per size,
// and a bright glint sweeping across it once every 1300 ms. Pixels are 0x00RRGGBB, which is the
// byte order (B, G, R, X) of a 32-bit device-independent bitmap.
#include <cstdint>
#include <vector>

namespace qol {

struct Rgb {
  int r, g, b;
};

constexpr unsigned kGlintPeriodMs = 1300;
constexpr int kGlintPeak = 110;

constexpr std::uint32_t PackPixel(int r, int g, int b) {
  return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}
constexpr int PixelRed(std::uint32_t p) {
  return static_cast<int>((p >> 16) & 0xFF);
}
constexpr int PixelGreen(std::uint32_t p) {
  return static_cast<int>((p >> 8) & 0xFF);
}
constexpr int PixelBlue(std::uint32_t p) {
  return static_cast<int>(p & 0xFF);
}

// Width x height pixels, every row the same.
std::vector<std::uint32_t> BuildGradient(int width, int height, Rgb start, Rgb end);

double GlintHalfWidth(int width);
double GlintCentre(int width, unsigned elapsedMs, unsigned periodMs = kGlintPeriodMs);

// Copies the gradient into frame and brightens the columns under the glint.
void ComposeFrame(const std::vector<std::uint32_t>& gradient, int width, int height, unsigned elapsedMs,
                  std::vector<std::uint32_t>& frame);

}  // namespace qol
