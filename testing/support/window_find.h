// Finding top-level windows of other processes.
#pragma once

#include <windows.h>

namespace qotest {

// Polls until the window exists or WaitLimit(idleMs) passes (wait.h); null when it never came.
// Either text may be null (matches any), as for FindWindowW.
HWND WaitForTopLevelWindow(const wchar_t* className, const wchar_t* title, DWORD idleMs);

// Polls until no such window exists or WaitLimit(idleMs) passes; false when it is still there.
bool WaitForWindowGone(const wchar_t* className, const wchar_t* title, DWORD idleMs);

// How far the window's centre lies from the centre of the primary monitor's work
// area, in pixels along each axis; (0, 0) or 1 off for odd sizes when centred.
POINT OffsetFromWorkAreaCentre(HWND window);

}  // namespace qotest
