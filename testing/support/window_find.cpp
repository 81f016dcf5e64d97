/*
 * Waits for a top-level window to appear or vanish by polling FindWindowW through WaitUntil, and
 * measures how far a window's centre lies from the work-area centre.
 */
#include "window_find.h"

#include "wait.h"

namespace qotest {

HWND WaitForTopLevelWindow(const wchar_t* className, const wchar_t* title, DWORD idleMs) {
  HWND window = nullptr;
  // The window found on the last poll is kept, so null comes back only after the limit has passed.
  WaitUntil([&] { return (window = FindWindowW(className, title)) != nullptr; }, idleMs);
  return window;
}

bool WaitForWindowGone(const wchar_t* className, const wchar_t* title, DWORD idleMs) {
  return WaitUntil([&] { return FindWindowW(className, title) == nullptr; }, idleMs);
}

POINT OffsetFromWorkAreaCentre(HWND window) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT placed{};
  GetWindowRect(window, &placed);
  return {(placed.left + placed.right) / 2 - (work.left + work.right) / 2,
          (placed.top + placed.bottom) / 2 - (work.top + work.bottom) / 2};
}

}  // namespace qotest
