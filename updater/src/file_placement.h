// Putting one staged file in place so that no file is ever lost, whenever the process is killed:
// the installed file is replaced in one step (never deleted first), and the staged file leaves the
// staging area only when its content is in place. Held files are retried within the run's budget.
#pragma once

#include <windows.h>

#include <string>

#include "common/held_file.h"
#include "updater/rules/held_retry.h"
#include "updater/rules/placement_outcome.h"

namespace qou {

// `staged` is the staged file as checked, held open since: every step goes through that handle,
// so what was checked is what gets installed. Plain files: the staged file replaces the
// destination in one rename. Executables (viaTemp): its content is copied to destination +
// ".tmp" (over anything an earlier run left there), that copy replaces the destination, and only
// then the staged file is deleted; on failure the copy is removed again. Logs
// "   --- file is in use, retrying (%d)" once per file that is held.
// destinationAttributes: what the destination is now (INVALID_FILE_ATTRIBUTES: nothing).
PlacementOutcome PlaceStagedFile(const qo::HeldFile& staged, const std::wstring& destination,
                                 DWORD destinationAttributes, bool viaTemp, HeldFileBackOff& backOff);

}  // namespace qou
