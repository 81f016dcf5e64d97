// Band geometry, colours and percentage text of the gradient bar.
#include "common/window/gradient_geometry.h"

#include <gtest/gtest.h>

namespace gradient {
namespace {

// The product's start and end colours, plus the background painted beyond the filled part.
constexpr ColorRef kCyan = MakeColor(3, 217, 217);
constexpr ColorRef kPink = MakeColor(255, 0, 122);
constexpr ColorRef kBack = MakeColor(240, 240, 240);

// Builds a 550 by 24 horizontal bar filled to `extent` pixels, with the product colours unless
// others are given.
BarInput Horizontal(int extent, ColorRef start = kCyan, ColorRef end = kPink) {
  BarInput input;
  input.width = 550;
  input.height = 24;
  input.extent = extent;
  input.start = start;
  input.end = end;
  input.background = kBack;
  return input;
}

// Shown only when lower < position <= upper. For example, 5 in 5..10 is hidden, while 6 is shown.
TEST(GradientRules, BarShownOnlyAboveLowerUpToUpper) {
  struct Case {
    int position, lower, upper;
    bool shown;
  } cases[] = {
      {1, 0, 10, true},   {0, 0, 10, false}, {10, 0, 10, true}, {11, 0, 10, false},
      {-1, 0, 10, false}, {5, 5, 10, false}, {6, 5, 10, true},  {70000, 0, 70000, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShowsBar(c.position, c.lower, c.upper), c.shown) << c.position << " in " << c.lower << ".." << c.upper;
  }
}

TEST(GradientRules, ExtentIsPositionOverUpperTimesSizeTruncated) {
  struct Case {
    int position, upper, size, extent;
  } cases[] = {
      {1, 10, 550, 55},  {10, 10, 550, 550},
      {3, 7, 550, 235},  // 235.71 truncated
      {6, 10, 24, 14},   // 14.4 truncated (vertical size)
      {1, 3100, 550, 0}, {70000, 70000, 550, 550},
      {6, 10, 550, 330},  // the lower bound does not enter: 6/10 even for lower 5
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BarExtent(c.position, c.upper, c.size), c.extent) << c.position << "/" << c.upper << " of " << c.size;
  }
}

// The band count is the largest difference of any one colour component, so red rises exactly 1 per
// band. Each band is 550 / 252, about 2.18 pixels, wide.
TEST(GradientRules, BandPlanOfTheProductColours) {
  const BandPlan plan = PlanBands(kCyan, kPink, 550);
  EXPECT_FALSE(plan.solid);
  EXPECT_EQ(plan.count, 252);  // |255 - 3|, more than |0 - 217| and |122 - 217|
  EXPECT_FLOAT_EQ(plan.size, 550.0f / 252.0f);
  EXPECT_FLOAT_EQ(plan.stepRed, 1.0f);
  EXPECT_FLOAT_EQ(plan.stepGreen, -217.0f / 252.0f);
  EXPECT_FLOAT_EQ(plan.stepBlue, -95.0f / 252.0f);
}

// Band i's colour is start plus i times each step, truncated. For example, band 25's red is 3 + 25
// = 28.
TEST(GradientRules, BandColoursTruncateAndKeepLowEightBits) {
  const BandPlan plan = PlanBands(kCyan, kPink, 550);
  struct Case {
    int index;
    ColorRef color;
  } cases[] = {
      {0, MakeColor(3, 217, 217)},
      {1, MakeColor(4, 216, 216)},    // 216.14, 216.62 truncated
      {25, MakeColor(28, 195, 207)},  // 217 - 21.53, 217 - 9.42
      {251, MakeColor(254, 0, 122)},  // 217 - 216.14 = 0.86 -> 0; 217 - 94.62 -> 122
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BandColor(plan, kCyan, c.index), c.color) << "band " << c.index;
  }
  // A component leaving 0..255 wraps to its low 8 bits.
  BandPlan wide;
  wide.count = 1;
  wide.stepRed = 300.0f;
  // For example, red 10 + 300 = 310 keeps its low 8 bits, 54.
  EXPECT_EQ(RedOf(BandColor(wide, MakeColor(10, 0, 0), 1)), (10 + 300) & 0xFF);
}

// Band i spans from the truncated i × size to the truncated (i + 1) × size. For example, band 25
// spans 25 × 2.18 = 54.56 to 56.75, giving 54..56, and the last band ends at 550. Bands are one
// pixel taller than the bar, 25 for height 24.
TEST(GradientRules, BandRectsTruncateEachProduct) {
  const BandPlan plan = PlanBands(kCyan, kPink, 550);
  EXPECT_EQ(BandRect(plan, 0, 550, 24, false), (Rect{0, 0, 2, 25}));
  EXPECT_EQ(BandRect(plan, 1, 550, 24, false), (Rect{2, 0, 4, 25}));
  EXPECT_EQ(BandRect(plan, 25, 550, 24, false), (Rect{54, 0, 56, 25}));
  EXPECT_EQ(BandRect(plan, 251, 550, 24, false), (Rect{547, 0, 550, 25}));
  const BandPlan tall = PlanBands(kCyan, kPink, 300);
  // Vertically each band is 300 / 252, about 1.19 pixels. Band 1 spans 1.19..2.38, giving 1..2,
  // and is one pixel wider than the 24-pixel bar.
  EXPECT_EQ(BandRect(tall, 1, 24, 300, true), (Rect{0, 1, 25, 2}));  // grows down from the top
}

// With extent 55, band 25 starts at 54, inside the extent, and ends at 56. It is the last band
// drawn, so the background starts at 56 at the bar's own height of 24.
TEST(GradientRules, PartialBarStopsAtFirstBandPastTheExtent) {
  const std::vector<Fill> fills = PlanBar(Horizontal(55));
  ASSERT_EQ(fills.size(), 27u);  // bands 0..25, then the background
  EXPECT_EQ(fills[25].rect, (Rect{54, 0, 56, 25}));
  EXPECT_EQ(fills[25].color, MakeColor(28, 195, 207));
  EXPECT_EQ(fills[26], (Fill{Rect{56, 0, 550, 24}, kBack}));
}

// An extent equal to the width leaves no room for background, so every one of the 252 fills is a
// band.
TEST(GradientRules, FullBarHasAllBandsAndNoBackground) {
  const std::vector<Fill> fills = PlanBar(Horizontal(550));
  ASSERT_EQ(fills.size(), 252u);
  EXPECT_EQ(fills.back().rect.right, 550);
  for (const Fill& fill : fills)
    EXPECT_NE(fill.color, kBack);
}

// In a vertical bar the background spans the full width below the last band and starts where that
// band ends.
TEST(GradientRules, VerticalBarFillsBelowTheBandWithFullWidth) {
  BarInput input = Horizontal(14);
  input.width = 24;
  input.height = 100;
  input.vertical = true;
  const std::vector<Fill> fills = PlanBar(input);
  ASSERT_GE(fills.size(), 2u);
  const Fill& back = fills.back();
  EXPECT_EQ(back.color, kBack);
  EXPECT_EQ(back.rect.left, 0);
  EXPECT_EQ(back.rect.right, 24);
  EXPECT_EQ(back.rect.bottom, 100);
  EXPECT_GT(back.rect.top, 14);
  EXPECT_EQ(fills[fills.size() - 2].rect.bottom, back.rect.top);
}

TEST(GradientRules, EqualColoursPaintOneSolidBand) {
  const ColorRef teal = MakeColor(0, 128, 128);
  const BandPlan plan = PlanBands(teal, teal, 550);
  EXPECT_TRUE(plan.solid);
  const std::vector<Fill> partial = PlanBar(Horizontal(55, teal, teal));
  ASSERT_EQ(partial.size(), 2u);
  // A solid partial bar ends one pixel past the extent, 56 for 55, and is 25 tall, like the banded
  // bar.
  EXPECT_EQ(partial[0], (Fill{Rect{0, 0, 56, 25}, teal}));
  EXPECT_EQ(partial[1], (Fill{Rect{56, 0, 550, 24}, kBack}));
  const std::vector<Fill> full = PlanBar(Horizontal(550, teal, teal));
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(full[0], (Fill{Rect{0, 0, 550, 25}, teal}));
  // Black to black too (where the banded rule would divide by zero).
  const std::vector<Fill> black = PlanBar(Horizontal(100, 0, 0));
  ASSERT_EQ(black.size(), 2u);
  EXPECT_EQ(black[0].color, 0u);
}

// The percentage is (position - lower) / (upper - lower) × 100, rounded and right-aligned in three
// characters before " %". For example, 6 in 5..10 is 1 / 5, giving " 20 %", and 2 / 3 rounds to
// 67.
TEST(GradientRules, PercentTextIsPaddedToThreeCharacters) {
  struct Case {
    int position, lower, upper;
    const char* text;
  } cases[] = {
      {1, 0, 10, " 10 %"},        {10, 0, 10, "100 %"}, {0, 0, 10, "  0 %"},  {6, 5, 10, " 20 %"},
      {1, 0, 3, " 33 %"},         {2, 0, 3, " 67 %"},   {1, 0, 200, "  0 %"},  // 0.5 rounds to even
      {70000, 0, 70000, "100 %"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentText(c.position, c.lower, c.upper), c.text) << c.position << " in " << c.lower << ".." << c.upper;
  }
}

// Truncate rounds toward zero, clamps to the int range and maps NaN to 0, so a huge or undefined
// band product still gives a defined pixel.
TEST(GradientRules, TruncateIsDefinedOutsideTheIntRange) {
  EXPECT_EQ(Truncate(55.9f), 55);
  EXPECT_EQ(Truncate(-0.9f), 0);
  EXPECT_EQ(Truncate(1e20f), 2147483647);
  EXPECT_EQ(Truncate(-1e20f), -2147483647 - 1);
  EXPECT_EQ(Truncate(0.0f / 0.0f), 0);
}

}  // namespace
}  // namespace gradient
