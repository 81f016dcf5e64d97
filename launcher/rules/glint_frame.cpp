/*
 * Builds the loading bar's pixels. BuildGradient interpolates one row and repeats it for every
 * row. On each frame, ComposeFrame copies that gradient and brightens the columns near a centre
 * that GlintCentre moves with elapsed time. The added brightness falls linearly from kGlintPeak at
 * the centre to zero at GlintHalfWidth, and each channel is clamped at 255.
 */
#include "glint_frame.h"

#include <algorithm>
#include <cmath>

namespace qol {

namespace {

int Blend(int from, int to, double t) {
  // The result is truncated toward zero; for t in [0, 1] it stays between from and to.
  return static_cast<int>(from + (to - from) * t);
}

std::uint32_t Brighten(std::uint32_t p, int add) {
  return PackPixel(std::min(255, PixelRed(p) + add), std::min(255, PixelGreen(p) + add),
                   std::min(255, PixelBlue(p) + add));
}

}  // namespace

std::vector<std::uint32_t> BuildGradient(int width, int height, Rgb start, Rgb end) {
  std::vector<std::uint32_t> pixels;
  if (width < 1 || height < 1) return pixels;
  std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
  for (int i = 0; i < width; ++i) {
    // For example, with width 5, i = 2 gives t = 0.5. A width of 1 takes t = 0 so that nothing is
    // divided by zero.
    const double t = width == 1 ? 0.0 : static_cast<double>(i) / (width - 1);
    row[static_cast<std::size_t>(i)] =
        PackPixel(Blend(start.r, end.r, t), Blend(start.g, end.g, t), Blend(start.b, end.b, t));
  }
  pixels.reserve(row.size() * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    pixels.insert(pixels.end(), row.begin(), row.end());
  return pixels;
}

double GlintHalfWidth(int width) {
  return std::max(1.0, width * 0.18);
}

double GlintCentre(int width, unsigned elapsedMs, unsigned periodMs) {
  const double f = GlintHalfWidth(width);
  const double phase = static_cast<double>(elapsedMs % periodMs) / periodMs;
  // The centre sweeps from -f to width + f, so the glint enters and leaves wholly off the bar. For
  // example, width 100 gives f = 18, and phase 0.5 gives 0.5 * 136 - 18 = 50.
  return phase * (2 * f + width) - f;
}

void ComposeFrame(const std::vector<std::uint32_t>& gradient, int width, int height, unsigned elapsedMs,
                  std::vector<std::uint32_t>& frame) {
  frame = gradient;
  // A gradient whose size does not match width times height is left as a plain copy, without the
  // glint.
  if (width < 1 || height < 1 || gradient.size() != static_cast<std::size_t>(width) * height) return;
  const double f = GlintHalfWidth(width);
  const double c = GlintCentre(width, elapsedMs);
  const int first = std::max(0, static_cast<int>(std::floor(c - f)));
  const int last = std::min(width - 1, static_cast<int>(std::ceil(c + f)));
  for (int i = first; i <= last; ++i) {
    const double d = std::fabs(i - c);
    if (d >= f) continue;
    const int add = static_cast<int>((1 - d / f) * kGlintPeak);
    for (int y = 0; y < height; ++y) {
      auto& p = frame[static_cast<std::size_t>(y) * width + i];
      p = Brighten(p, add);
    }
  }
}

}  // namespace qol
