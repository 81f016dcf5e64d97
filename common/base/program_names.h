// File names of the three programs, and the parts of a name that mark the player and the launcher.
#pragma once

namespace qo {

// The player; a process whose image path contains this name is a player process.
inline constexpr char kPlayerExeName[] = "MivoPlayer.exe";
inline constexpr wchar_t kPlayerExeNameW[] = L"MivoPlayer.exe";
// Part of an executable name that marks the player.
inline constexpr char kPlayerNameMarker[] = "MivoPlay";

inline constexpr char kLauncherExeName[] = "qolauncher.exe";
inline constexpr wchar_t kLauncherExeNameW[] = L"qolauncher.exe";
// Part of an executable name that marks the launcher itself.
inline constexpr char kLauncherNameMarker[] = "qolauncher";

inline constexpr char kUpdaterExeName[] = "Patchrun.exe";
inline constexpr wchar_t kUpdaterExeNameW[] = L"Patchrun.exe";

}  // namespace qo
