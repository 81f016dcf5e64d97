// Waits of the Windows tests: for the event a test checks next, never for a time, with limits
// that hold on a busy machine (two cores shared with builds and other Wine programs).
#pragma once

#include <windows.h>

namespace qotest {

// How many times longer than on an idle machine a wait may take before it gives up. Set in one
// place, CMake's QO_WAIT_SCALE (testing/wine.cmake), which scales the Wine tests' CTest time-outs
// by the same factor.
#ifndef QO_WAIT_SCALE
#define QO_WAIT_SCALE 5
#endif
inline constexpr DWORD kWaitScale = QO_WAIT_SCALE;

// The limit of a wait for something that comes within `idleMs` on an idle machine.
constexpr DWORD WaitLimit(DWORD idleMs) {
  return idleMs * kWaitScale;
}

// Asks `done` every `pollMs` until it says yes or WaitLimit(idleMs) has passed; true when it did.
template <typename Done>
bool WaitUntil(Done&& done, DWORD idleMs, DWORD pollMs = 20) {
  const ULONGLONG until = GetTickCount64() + WaitLimit(idleMs);
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() >= until) return false;
    Sleep(pollMs);
  }
}

}  // namespace qotest
