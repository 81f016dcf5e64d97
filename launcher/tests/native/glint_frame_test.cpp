/*
 * Checks the bar's colour helpers. BuildGradient fills width×height pixels row by row, each row a
 * left-to-right blend from the start colour to the end colour. GlintCentre moves a glint across
 * the bar over a repeating period, and ComposeFrame copies the gradient into a frame while
 * brightening only the columns near that centre.
 */
#include "glint_frame.h"

#include <gtest/gtest.h>

namespace {

// The end minus the start gives the per-channel steps +252, −217 and −95 that the column-275 check
// below uses.
constexpr qol::Rgb kStart{3, 217, 217};
constexpr qol::Rgb kEnd{255, 0, 122};

TEST(GlintFrame, GradientRunsFromStartToEndOnEveryRow) {
  const auto g = qol::BuildGradient(550, 24, kStart, kEnd);
  ASSERT_EQ(g.size(), 550u * 24u);
  EXPECT_EQ(g[0], qol::PackPixel(3, 217, 217));
  EXPECT_EQ(g[549], qol::PackPixel(255, 0, 122));
  // column 275: t = 0.5009..., truncated components
  const double t = 275.0 / 549.0;
  EXPECT_EQ(g[275], qol::PackPixel(int(3 + 252 * t), int(217 - 217 * t), int(217 - 95 * t)));
  // Pixels are row-major (row × width + column), and every row repeats the first one.
  EXPECT_EQ(g[23 * 550 + 100], g[100]);
}

TEST(GlintFrame, DegenerateSizes) {
  EXPECT_TRUE(qol::BuildGradient(0, 5, kStart, kEnd).empty());
  // A single column takes the start colour.
  const auto one = qol::BuildGradient(1, 2, kStart, kEnd);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[0], qol::PackPixel(3, 217, 217));
}

TEST(GlintFrame, GlintGeometryOf550PixelBar) {
  EXPECT_DOUBLE_EQ(qol::GlintHalfWidth(550), 99.0);
  EXPECT_DOUBLE_EQ(qol::GlintHalfWidth(3), 1.0);
  // The centre starts a half width off the left edge and moves linearly to 550+99 = 649 over 1300
  // steps: −99 + 748·s/1300, so s = 650 gives 275.
  EXPECT_DOUBLE_EQ(qol::GlintCentre(550, 0), -99.0);
  EXPECT_DOUBLE_EQ(qol::GlintCentre(550, 650), 275.0);
  EXPECT_NEAR(qol::GlintCentre(550, 1299), 649.0 - 748.0 / 1300, 1e-9);
  EXPECT_DOUBLE_EQ(qol::GlintCentre(550, 1300), -99.0);  // one sweep per period
}

TEST(GlintFrame, GlintBrightensOnlyColumnsUnderIt) {
  const auto g = qol::BuildGradient(550, 2, kStart, kEnd);
  std::vector<std::uint32_t> frame;
  qol::ComposeFrame(g, 550, 2, 650, frame);  // centre at 275
  ASSERT_EQ(frame.size(), g.size());
  const auto at = [&](int i) { return frame[static_cast<std::size_t>(550 + i)]; };  // second row
  EXPECT_EQ(qol::PixelRed(at(275)), std::min(255, qol::PixelRed(g[275]) + 110));
  EXPECT_EQ(qol::PixelGreen(at(275)), qol::PixelGreen(g[275]) + 110);
  // Brightening falls off linearly with distance d from the centre: (1 − 50/99)·110 ≈ 54.4,
  // truncated to 54, at d = 50. It is 110 at the centre and each channel is capped at 255.
  const int add = static_cast<int>((1 - 50.0 / 99.0) * 110);
  EXPECT_EQ(qol::PixelBlue(at(325)), std::min(255, qol::PixelBlue(g[325]) + add));
  // Columns 176 and 374 lie exactly one half width (99) away and stay unchanged, while 177 (d =
  // 98) is brightened, so only d < 99 counts.
  EXPECT_EQ(at(176), g[176]);  // d = 99: outside
  EXPECT_EQ(at(374), g[374]);
  EXPECT_EQ(at(10), g[10]);
  EXPECT_NE(at(177), g[177]);
}

TEST(GlintFrame, GlintOffTheBarLeavesTheGradient) {
  const auto g = qol::BuildGradient(550, 3, kStart, kEnd);
  std::vector<std::uint32_t> frame;
  // At step 0 the centre is −99, so column 0 is already 99 away and the frame equals the gradient.
  qol::ComposeFrame(g, 550, 3, 0, frame);
  EXPECT_EQ(frame, g);
}

}  // namespace
