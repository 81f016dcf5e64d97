/*
 * Positions a window with the given size in the middle of the primary work area. If the work area
 * query fails, the whole primary screen is used instead.
 */
#include "common/window/window_centre.h"

#include "common/window/window_placement.h"

namespace qo {

void SizeAndCentreOnWorkArea(HWND window, int width, int height) {
  RECT work{};
  if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    work = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }
  const WindowOrigin origin = CentredOrigin({work.left, work.top, work.right, work.bottom}, width, height);
  ::SetWindowPos(window, nullptr, origin.x, origin.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace qo
