#include "player_presence.h"

#include "common/narrow_text.h"
#include "common/player_interface.h"
#include "common/process_walk.h"

namespace qol {

bool IsPlayerMainWindowVisible(const wchar_t* title) {
  HWND hwnd = ::FindWindowW(qo::kPlayerWindowClass, title);
  return hwnd && ::IsWindowVisible(hwnd);
}

HWND FindVisibleReadyWindow() {
  HWND hwnd = ::FindWindowW(nullptr, qo::kPlayerReadyWindowTitle);
  return hwnd && ::IsWindowVisible(hwnd) ? hwnd : nullptr;
}

PlayerProcessResult FindPlayerProcess() {
  bool found = false;
  const qo::ProcessWalkStatus status =
      qo::WalkProcesses(PROCESS_QUERY_LIMITED_INFORMATION, [&](HANDLE, DWORD, const wchar_t* path) {
        if (path && qo::ImagePathNamesPlayer(path)) {
          found = true;
          return false;
        }
        return true;
      });
  if (found) return {PlayerProcessCheck::Found, 0};
  switch (status.result) {
    case qo::ProcessWalkResult::SnapshotFailed:
      return {PlayerProcessCheck::SnapshotFailed, status.errorCode};
    case qo::ProcessWalkResult::EnumerationFailed:
      return {PlayerProcessCheck::EnumerationFailed, status.errorCode};
    default:
      return {PlayerProcessCheck::NotFound, 0};
  }
}

}  // namespace qol
