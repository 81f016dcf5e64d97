#include "window_find.h"

namespace qotest {

namespace {
constexpr DWORD kPollMs = 20;
}

HWND WaitForTopLevelWindow(const wchar_t* className, const wchar_t* title, DWORD limitMs) {
  const ULONGLONG end = GetTickCount64() + limitMs;
  for (;;) {
    if (HWND window = FindWindowW(className, title)) return window;
    if (GetTickCount64() >= end) return nullptr;
    Sleep(kPollMs);
  }
}

bool WaitForWindowGone(const wchar_t* className, const wchar_t* title, DWORD limitMs) {
  const ULONGLONG end = GetTickCount64() + limitMs;
  while (FindWindowW(className, title)) {
    if (GetTickCount64() >= end) return false;
    Sleep(kPollMs);
  }
  return true;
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
