#include "window_find.h"

namespace qotest {

namespace {
constexpr DWORD kPollMs = 20;
}

HWND FindTopLevelWindow(const wchar_t* className, const wchar_t* title) {
  return FindWindowW(className, title);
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

}  // namespace qotest
