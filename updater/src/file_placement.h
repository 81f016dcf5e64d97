// Putting one staged file in place so that no file is ever lost, whenever the process is killed:
// the installed file is replaced in one step (never deleted first), and the staged file leaves the
// staging area only when its content is in place. Held files are retried within the run's budget.
#pragma once

#include <windows.h>

#include <string>

#include "common/files/held_file.h"
#include "updater/rules/held_retry.h"
#include "updater/rules/placement_outcome.h"

namespace qou {

// What is installed where the staged file goes, from the listing of the destination folder.
struct DestinationState {
  DWORD attributes = INVALID_FILE_ATTRIBUTES;      // the destination; INVALID_FILE_ATTRIBUTES: nothing
  DWORD tempAttributes = INVALID_FILE_ATTRIBUTES;  // destination + ".tmp", left by an earlier run
};

// Waiting for a held file in the log: "   --- file is in use, retrying (%d)" once per file.
class LoggedHeldWait final : public HeldWait {
 public:
  void Announce(unsigned long error) override;
  void Pause(unsigned ms) override;
};

// `staged` is the staged file as checked, held open since: its content is read through that
// handle, so what was checked is what gets installed. Every file, of both trees, is installed as
// a new file the updater creates: the content is copied to destination + ".tmp" (anything an
// earlier run left there is removed first, without following a link), that copy replaces the
// destination in one step, and only then the staged file is deleted through its handle; on
// failure the copy is deleted again. A read-only destination or stale copy loses that attribute
// first, through a handle that follows no link. The copy is made in the destination folder, so it takes that
// folder's permissions, never the stager's, and the final step never crosses volumes.
// `executableLog` only chooses the log lines of executables of the program tree. Logs
// "   --- file is in use, retrying (%d)" once per file that is held.
PlacementOutcome PlaceStagedFile(const qo::HeldFile& staged, const std::wstring& destination,
                                 const DestinationState& installed, bool executableLog, HeldFileBackOff& backOff);

}  // namespace qou
