/*
 * Computes, without drawing, what the gradient progress bar paints. PlanBands splits the bar's
 * length into colour bands, BandColor and BandRect give each band's colour and rectangle, and
 * PlanBar walks the bands up to the extent from BarExtent and then adds one background fill.
 * Truncate makes every float-to-int step match a C cast while staying defined for NaN and huge
 * values.
 */
#include "common/window/gradient_geometry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace gradient {

int Truncate(float value) {
  if (std::isnan(value)) return 0;
  // As a float, 2147483647.0f rounds to 2^31, so every value that would overflow int is caught by
  // this line.
  if (value >= 2147483647.0f) return std::numeric_limits<int>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

bool ShowsBar(int position, int lower, int upper) {
  return position > lower && position <= upper;
}

int BarExtent(int position, int upper, int size) {
  // For example, position 30, upper 120 and size 200 give 0.25 * 200 = 50.
  return Truncate(static_cast<float>(position) / static_cast<float>(upper) * static_cast<float>(size));
}

BandPlan PlanBands(ColorRef start, ColorRef end, int size) {
  const int dRed = RedOf(end) - RedOf(start);
  const int dGreen = GreenOf(end) - GreenOf(start);
  const int dBlue = BlueOf(end) - BlueOf(start);
  BandPlan plan;
  // The largest component difference sets the count: from (0,0,0) to (255,128,0) over 100 pixels
  // gives 255 bands of about 0.39 pixels each, with a red step of 1 and a green step of about 0.5.
  plan.count = std::abs(dRed);
  if (std::abs(dGreen) > plan.count) plan.count = std::abs(dGreen);
  if (std::abs(dBlue) > plan.count) plan.count = std::abs(dBlue);
  if (plan.count == 0) {
    plan.solid = true;
    plan.count = 1;
    // A solid plan keeps its steps at zero, so BandColor gives the start colour for it.
    plan.size = static_cast<float>(size);
    return plan;
  }
  const float count = static_cast<float>(plan.count);
  plan.size = static_cast<float>(size) / count;
  plan.stepRed = static_cast<float>(dRed) / count;
  plan.stepGreen = static_cast<float>(dGreen) / count;
  plan.stepBlue = static_cast<float>(dBlue) / count;
  return plan;
}

ColorRef BandColor(const BandPlan& plan, ColorRef start, int index) {
  const float i = static_cast<float>(index);
  const int red = Truncate(static_cast<float>(RedOf(start)) + plan.stepRed * i);
  const int green = Truncate(static_cast<float>(GreenOf(start)) + plan.stepGreen * i);
  const int blue = Truncate(static_cast<float>(BlueOf(start)) + plan.stepBlue * i);
  return MakeColor(red & 0xFF, green & 0xFF, blue & 0xFF);
}

Rect BandRect(const BandPlan& plan, int index, int width, int height, bool vertical) {
  // Each edge is truncated on its own, so a fractional band can be zero pixels wide, yet each
  // band's far edge is the next band's near edge and the bands leave no gaps.
  const int nearEdge = Truncate(static_cast<float>(index) * plan.size);
  const int farEdge = Truncate(static_cast<float>(index + 1) * plan.size);
  if (vertical) return Rect{0, nearEdge, width + 1, farEdge};
  return Rect{nearEdge, 0, farEdge, height + 1};
}

namespace {

// The client area beyond a band's far edge.
Rect RestBeyond(int farEdge, int width, int height, bool vertical) {
  if (vertical) return Rect{0, farEdge, width, height};
  return Rect{farEdge, 0, width, height};
}

}  // namespace

std::vector<Fill> PlanBar(const BarInput& input) {
  const int size = input.vertical ? input.height : input.width;
  const BandPlan plan = PlanBands(input.start, input.end, size);
  std::vector<Fill> fills;
  if (plan.solid) {
    // One band reaching one pixel past the extent, where one-pixel bands would stop.
    const int farEdge = input.extent + 1 < size ? input.extent + 1 : size;
    Rect band = input.vertical ? Rect{0, 0, input.width + 1, farEdge} : Rect{0, 0, farEdge, input.height + 1};
    fills.push_back(Fill{band, input.start});
    if (farEdge > input.extent) {
      fills.push_back(Fill{RestBeyond(farEdge, input.width, input.height, input.vertical), input.background});
    }
    return fills;
  }
  for (int i = 0; i < plan.count; ++i) {
    const Rect band = BandRect(plan, i, input.width, input.height, input.vertical);
    fills.push_back(Fill{band, BandColor(plan, input.start, i)});
    const int farEdge = input.vertical ? band.bottom : band.right;
    // Only the first band that passes the extent is drawn; the background starts at that band's
    // far edge, which may lie beyond the extent.
    if (farEdge > input.extent) {
      fills.push_back(Fill{RestBeyond(farEdge, input.width, input.height, input.vertical), input.background});
      break;
    }
  }
  return fills;
}

std::string PercentText(int position, int lower, int upper) {
  const float percent = static_cast<float>(position - lower) * 100.0f / static_cast<float>(upper - lower);
  char text[64];
  // For example, position 25, lower 0 and upper 100 give " 25 %"; the field width of 3 pads values
  // below 100.
  std::snprintf(text, sizeof text, "%3.0f %%", static_cast<double>(percent));
  return text;
}

}  // namespace gradient
