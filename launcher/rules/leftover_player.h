#pragma once
// A process named like the player that the start-up kill could not end: the player itself, still
// running, or a stranger's program under that name. Any user may start a program whose path
// holds "MivoPlayer.exe" and deny administrators its termination; only the installed player
// with a window of its own keeps the launcher from starting.
#include <string>
#include <string_view>
#include <vector>

#include "common/text/name_fold.h"

namespace qol {

// True when the process is the player the launcher would start (the one beside it) and shows a
// player window: then the start stops with "already running".
inline bool IsRunningInstalledPlayer(std::wstring_view imagePath, std::wstring_view installedPlayerPath,
                                     bool ownsPlayerWindow) {
  return ownsPlayerWindow && !installedPlayerPath.empty() && qo::SameName(imagePath, installedPlayerPath);
}

enum class PlayerProcessCheck { NotFound, Found, SnapshotFailed, EnumerationFailed };
// A process named like the player that is not the installed player showing its window.
struct ForeignPlayerProcess {
  unsigned long processId = 0;
  std::wstring imagePath;
};
struct PlayerProcessResult {
  PlayerProcessCheck check = PlayerProcessCheck::NotFound;
  unsigned long errorCode = 0;                // the system error code of a failed search
  std::vector<ForeignPlayerProcess> foreign;  // passed over; the caller logs them
};

}  // namespace qol
