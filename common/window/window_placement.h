// Where a window of a given size goes so that it sits in the middle of an area
// (the primary monitor's work area: the screen without the taskbar).
#pragma once

namespace qo {

struct AreaRect {
  int left;
  int top;
  int right;
  int bottom;
};

struct WindowOrigin {
  int x;
  int y;
};

// Centred in the area; a window larger than the area keeps its top-left corner
// inside it, so the part with the close cross stays on the screen.
WindowOrigin CentredOrigin(const AreaRect& area, int width, int height);

}  // namespace qo
