// Finding top-level windows of other processes.
#pragma once

#include <windows.h>

namespace qotest {

// FindWindowW: either text may be null (matches any).
HWND FindTopLevelWindow(const wchar_t* className, const wchar_t* title);

// Polls until the window exists or the limit passes; null when it never came.
HWND WaitForTopLevelWindow(const wchar_t* className, const wchar_t* title, DWORD limitMs);

// Polls until no such window exists; true when it went within the limit.
bool WaitForWindowGone(const wchar_t* className, const wchar_t* title, DWORD limitMs);

}  // namespace qotest
