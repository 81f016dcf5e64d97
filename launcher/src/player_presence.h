// Is the player there? Its windows and its processes, as the start-up checks and the player
// wait look for them.
#pragma once

#include <windows.h>

namespace qol {

// A visible top-level window of the player's class with this title.
bool IsPlayerMainWindowVisible(const wchar_t* title);
// The visible "Mivo Player" window, or nullptr.
HWND FindVisibleReadyWindow();

enum class PlayerProcessCheck { NotFound, Found, SnapshotFailed, EnumerationFailed };
struct PlayerProcessResult {
  PlayerProcessCheck check = PlayerProcessCheck::NotFound;
  DWORD errorCode = 0;
};
// A process whose image path contains "MivoPlayer.exe".
PlayerProcessResult FindPlayerProcess();

}  // namespace qol
