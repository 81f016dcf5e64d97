#include "launcher_end.h"

#include <cstdlib>

#include "common/player_interface.h"
#include "common/process_control.h"

namespace qol {

void EndLauncherProcess() {
  KillRecordedProcesses(qo::kLauncherExeName);
  std::exit(0);
}

}  // namespace qol
