/*
 * Computes the centred top-left corner, one axis at a time. An area from 0 to 1920 with a 600-wide
 * window gives 660.
 */
#include "common/window/window_placement.h"

namespace qo {
namespace {

int CentredStart(int low, int high, int extent) {
  const int free = (high - low) - extent;
  // When the window is as large as the area or larger, free is zero or negative and the window
  // starts at the area's edge.
  return free > 0 ? low + free / 2 : low;
}

}  // namespace

WindowOrigin CentredOrigin(const AreaRect& area, int width, int height) {
  return {CentredStart(area.left, area.right, width), CentredStart(area.top, area.bottom, height)};
}

}  // namespace qo
