/*
 * Passes the launcher's executable name to KillRecordedProcesses, then exits with code 0 through
 * std::exit.
 */
#include "launcher_end.h"

#include <cstdlib>

#include "common/base/player_interface.h"
#include "common/process/process_control.h"

namespace qol {

void EndLauncherProcess() {
  KillRecordedProcesses(qo::kLauncherExeName);
  std::exit(0);
}

}  // namespace qol
