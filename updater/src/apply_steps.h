// A build of the updater for tests ends its own process between two file-system steps of the
// apply, at the step its environment names, to show that a kill at any point loses nothing. That
// build also drops the fixed pauses, which only slow the many runs down. The product build has
// no seam: PassFileStep does nothing and the pauses are the real ones.
#pragma once

#include <string>

#include "common/process/process_control.h"

namespace qou {

#if defined(QO_UPDATER_STEP_SEAM)
// Counts one step; ends the process (exit code kStepSeamExitCode) at the step named by the
// environment variable QO_STOP_AT_STEP (1 = before the first file-system change).
void PassFileStep();
inline constexpr unsigned kStepSeamExitCode = 77;
// Logs "[seam] destination folder listed (%s)" per listing of an installed folder: a folder
// listed again per file makes the apply quadratic, which only a count shows in time.
void PassFolderListing(const std::wstring& folder);
inline constexpr unsigned kKillPauseMs = 0;
inline constexpr unsigned kSettlePauseMs = 0;
#else
inline void PassFileStep() {}
inline void PassFolderListing(const std::wstring&) {}
inline constexpr unsigned kKillPauseMs = qo::kUpdaterKillPauseMs;
inline constexpr unsigned kSettlePauseMs = 1000;
#endif

}  // namespace qou
