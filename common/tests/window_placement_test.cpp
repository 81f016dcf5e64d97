/*
 * Checks that CentredOrigin places a window at the area's origin plus half the spare room,
 * truncated, and pins it to the area's edge on any axis where the window is larger than the area.
 */
#include "common/window/window_placement.h"

#include <gtest/gtest.h>

namespace {

TEST(CentredOrigin, CentresInsideTheAreaAndNeverLeavesItsTopLeft) {
  // Traced from the cases: taskbar at the left has 1920 - 62 - 661 = 1197 spare across, half
  // truncated is 598, plus 62 gives 660; wider than the area pins x to its left edge 100.
  struct Case {
    const char* name;
    qo::AreaRect area;
    int width;
    int height;
    int x;
    int y;
  } const cases[] = {
      {"full screen", {0, 0, 1280, 1024}, 661, 381, 309, 321},
      {"taskbar at the bottom", {0, 0, 1920, 1040}, 661, 381, 629, 329},
      {"taskbar at the left", {62, 0, 1920, 1080}, 661, 381, 660, 349},
      {"taskbar at the top", {0, 40, 1280, 1024}, 400, 300, 440, 382},
      {"exact fit", {0, 0, 661, 381}, 661, 381, 0, 0},
      {"wider than the area", {100, 50, 700, 1050}, 800, 200, 100, 450},
      {"taller than the area", {0, 30, 1024, 630}, 200, 700, 412, 30},
  };
  for (const Case& c : cases) {
    const qo::WindowOrigin origin = qo::CentredOrigin(c.area, c.width, c.height);
    EXPECT_EQ(origin.x, c.x) << c.name;
    EXPECT_EQ(origin.y, c.y) << c.name;
  }
}

}  // namespace
