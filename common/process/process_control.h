// Stopping the player: by the process ids in its PID files, and by image path. The launcher
// also ends itself through KillRecordedProcesses("qolauncher.exe") (exit code 9).
//
// A recorded process is terminated only when its full image path contains "MivoPlayer.exe":
// the PID files lie in a folder every local user can write, and both programs run elevated.
// A recorded id naming any other process is treated like a process that has already ended.
#pragma once

#include "common/base/program_kind.h"
#include "common/base/program_names.h"

namespace qo {

// Exit code given to every process these operations terminate.
inline constexpr unsigned kKillExitCode = 9;
// Pause at the end of the updater's KillRecordedProcesses.
inline constexpr unsigned kUpdaterKillPauseMs = 2000;

// Launcher: exeName containing "qolauncher" writes the own PID to qol_pid.txt and terminates
// the own process (returns only when the own process cannot be opened); containing "MivoPlay"
// kills the processes of mz_pid.txt (logged " Kill Process(...) ...Try" / "...Success") and
// mz_sub_pid.txt (not logged). Updater: exeName is ignored and "MivoPlayer.exe" used, only the
// second file's kill is logged, no privilege step, then a pause of updaterPauseMs.
void KillRecordedProcessesFor(Program program, const char* exeName, unsigned updaterPauseMs = kUpdaterKillPauseMs);

// Terminates (exit code 9) every process whose image path contains "MivoPlayer.exe"
// (case-sensitive); the log lines and the privilege step depend on the program.
void KillPlayerProcessesFor(Program program);

// Writes the process id in decimal, no line end, to C:\Windows\Temp\qol_pid.txt (truncating).
// Returns false when the file does not open.
bool WriteLauncherPidFile(unsigned long processId);

}  // namespace qo

#if defined(QO_PROGRAM_LAUNCHER)
inline void KillRecordedProcesses(const char* exeName) {
  qo::KillRecordedProcessesFor(qo::Program::Launcher, exeName);
}
#elif defined(QO_PROGRAM_UPDATER)
inline void KillRecordedProcesses(unsigned pauseMs = qo::kUpdaterKillPauseMs) {
  qo::KillRecordedProcessesFor(qo::Program::Updater, qo::kPlayerExeName, pauseMs);
}
#endif

#if defined(QO_HAS_PROGRAM)
inline void KillPlayerProcesses() {
  qo::KillPlayerProcessesFor(qo::kThisProgram);
}
#endif
