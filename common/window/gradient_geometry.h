// Band geometry, colours and percentage text of the gradient progress bar, kept
// free of windows.h so they are unit-tested natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gradient {

// Colour reference: red in the low byte, then green, then blue.
using ColorRef = std::uint32_t;

constexpr ColorRef MakeColor(int red, int green, int blue) {
  return static_cast<ColorRef>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int RedOf(ColorRef color) {
  return static_cast<int>(color & 0xFF);
}
constexpr int GreenOf(ColorRef color) {
  return static_cast<int>((color >> 8) & 0xFF);
}
constexpr int BlueOf(ColorRef color) {
  return static_cast<int>((color >> 16) & 0xFF);
}

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const Rect&) const = default;
};

struct Fill {
  Rect rect;
  ColorRef color = 0;
  bool operator==(const Fill&) const = default;
};

// Float to int as a C cast truncates, defined for NaN and out-of-range values too.
int Truncate(float value);

// The bar is drawn only for lower < position <= upper; otherwise the whole client
// area gets the button face.
bool ShowsBar(int position, int lower, int upper);

// position / upper * size in single precision, truncated (the lower bound does not enter).
int BarExtent(int position, int upper, int size);

// Bands between two colours. Different colours: one band per step of the largest
// component difference. Equal colours: a single solid band (`solid`).
struct BandPlan {
  int count = 0;
  float size = 0.0f;
  float stepRed = 0.0f;
  float stepGreen = 0.0f;
  float stepBlue = 0.0f;
  bool solid = false;
};
BandPlan PlanBands(ColorRef start, ColorRef end, int size);

// Colour of band `index`: start + step * index per component, truncated, low 8 bits.
ColorRef BandColor(const BandPlan& plan, ColorRef start, int index);

// Rectangle of band `index` in a client area of width x height; horizontal bands
// span the full height plus one pixel, vertical ones grow down from the top.
Rect BandRect(const BandPlan& plan, int index, int width, int height, bool vertical);

struct BarInput {
  int width = 0;
  int height = 0;
  bool vertical = false;
  int extent = 0;
  ColorRef start = 0;
  ColorRef end = 0;
  ColorRef background = 0;
};

// Every fill of the bar in drawing order: bands up to and including the first one
// whose far edge passes the extent, then the background beyond that edge. An
// equal-colour bar is one solid band covering the pixels up to and including the
// extent, as one-pixel bands would.
std::vector<Fill> PlanBar(const BarInput& input);

// "%3.0f %%" of (position - lower) * 100 / (upper - lower) in single precision.
std::string PercentText(int position, int lower, int upper);

}  // namespace gradient
