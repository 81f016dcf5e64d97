// Is the player there? Its windows and its processes, as the start-up checks and the player
// wait look for them.
#pragma once

#include <windows.h>

#include <string>

#include "leftover_player.h"

namespace qol {

// A visible top-level window of the player's class with this title.
bool IsPlayerMainWindowVisible(const wchar_t* title);
// The visible "Mivo Player" window, or nullptr.
HWND FindVisibleReadyWindow();

// A process whose image path contains "MivoPlayer.exe" counts as found only when it is the
// installed player (installedPlayerPath) and owns one of the player's windows; any other is
// listed in `foreign`.
PlayerProcessResult FindPlayerProcess(const std::wstring& installedPlayerPath);

}  // namespace qol
