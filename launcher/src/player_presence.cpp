/*
 * Finds the player's windows and processes. The two window checks each look for one visible
 * top-level window. FindPlayerProcess walks the process list and skips any process whose image
 * path does not name the player. For a process that names it, the process counts as found only if
 * it is the installed player and owns one of its windows; at the first such process the walk
 * stops. Every other player process goes into the foreign list. The walk's failures are reported
 * only when nothing was found.
 */
#include "player_presence.h"

#include <utility>

#include "common/text/narrow_text.h"
#include "common/base/player_interface.h"
#include "common/process/process_walk.h"
#include "leftover_player.h"

namespace qol {

bool IsPlayerMainWindowVisible(const wchar_t* title) {
  HWND hwnd = ::FindWindowW(qo::kPlayerWindowClass, title);
  return hwnd && ::IsWindowVisible(hwnd);
}

HWND FindVisibleReadyWindow() {
  HWND hwnd = ::FindWindowW(nullptr, qo::kPlayerReadyWindowTitle);
  return hwnd && ::IsWindowVisible(hwnd) ? hwnd : nullptr;
}

namespace {

// Several windows may share a class and title, so every matching top-level window is checked, with
// nullptr matching any class; it returns true at the first one owned by processId.
bool OwnsWindow(DWORD processId, const wchar_t* windowClass, const wchar_t* title) {
  for (HWND hwnd = ::FindWindowExW(nullptr, nullptr, windowClass, title); hwnd;
       hwnd = ::FindWindowExW(nullptr, hwnd, windowClass, title)) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hwnd, &owner);
    if (owner == processId) return true;
  }
  return false;
}

// Any of three windows counts: the main window under either of its titles, or the ready window of
// any class.
bool OwnsPlayerWindow(DWORD processId) {
  return OwnsWindow(processId, qo::kPlayerWindowClass, qo::kPlayerWindowTitle) ||
         OwnsWindow(processId, qo::kPlayerWindowClass, qo::kPlayerWindowTitleAlt) ||
         OwnsWindow(processId, nullptr, qo::kPlayerReadyWindowTitle);
}

}  // namespace

PlayerProcessResult FindPlayerProcess(const std::wstring& installedPlayerPath) {
  bool found = false;
  std::vector<ForeignPlayerProcess> foreign;
  const qo::ProcessWalkStatus status =
      qo::WalkProcesses(PROCESS_QUERY_LIMITED_INFORMATION, [&](HANDLE, DWORD processId, const wchar_t* path) {
        if (!path || !qo::ImagePathNamesPlayer(path)) return true;
        if (IsRunningInstalledPlayer(path, installedPlayerPath, OwnsPlayerWindow(processId))) {
          found = true;
          return false;
        }
        foreign.push_back({processId, path});
        return true;
      });
  // Checked before the walk's status, so a match is Found whatever status the stopped walk
  // reports. In that case foreign holds only the processes seen before the match.
  if (found) return {PlayerProcessCheck::Found, 0, std::move(foreign)};
  // When the snapshot or the enumeration fails, the foreign list is dropped and the system error
  // code is passed on.
  switch (status.result) {
    case qo::ProcessWalkResult::SnapshotFailed:
      return {PlayerProcessCheck::SnapshotFailed, status.errorCode, {}};
    case qo::ProcessWalkResult::EnumerationFailed:
      return {PlayerProcessCheck::EnumerationFailed, status.errorCode, {}};
    default:
      return {PlayerProcessCheck::NotFound, 0, std::move(foreign)};
  }
}

}  // namespace qol
