// How the launcher's process ends once a run is over (the window's own close aside).
#pragma once

namespace qol {

// Writes the launcher's PID to C:\Windows\Temp\qol_pid.txt and ends the process with exit
// code 9; should the own process not open for that, the runtime's exit with code 0.
[[noreturn]] void EndLauncherProcess();

}  // namespace qol
