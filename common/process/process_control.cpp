#include "common/process/process_control.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/files/debug_privilege.h"
#include "common/log/log.h"
#include "common/text/marker_text.h"
#include "common/text/narrow_text.h"
#include "common/files/new_file.h"
#include "common/base/program_names.h"
#include "common/process/process_walk.h"
#include "common/paths/staging_paths.h"
#include "common/text/text_convert.h"
#include "common/base/unique_file.h"
#include "common/base/win_handle.h"

namespace qo {
namespace {

constexpr DWORD kImagePathChars = 512;

// What one PID file's kill logs and whether it raises the debug privilege first.
struct RecordedKill {
  bool logTry;
  bool logSuccess;
  bool raisePrivilege;
};

bool Contains(const char* text, const char* part) {
  return text != nullptr && std::strstr(text, part) != nullptr;
}

// A recorded id is only trusted when it names a player process; anything else is treated as
// gone, since any local user can write the PID files and we run elevated.
UniqueHandle OpenRecordedPlayer(DWORD processId) {
  UniqueHandle process(OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return {};
  wchar_t path[kImagePathChars] = {};
  DWORD length = kImagePathChars;
  if (!QueryFullProcessImageNameW(process.Get(), 0, path, &length) || !ImagePathNamesPlayer(path)) return {};
  return process;
}

void KillRecordedProcess(Program program, const char* pidFile, const char* exeName, const RecordedKill& how) {
  std::string line;
  if (!ReadMarkerLine(pidFile, line)) return;
  if (how.logTry) AppendLogLineF(program, " Kill Process(%s) (pid:%s) ...Try\r\n", exeName, line.c_str());
  const auto processId = ProcessIdFromMarkerText(line);
  if (!processId) return;
  UniqueHandle process = OpenRecordedPlayer(*processId);
  if (!process) return;
  if (how.raisePrivilege) EnableDebugPrivilege();
  // The success line follows whatever the termination returned.
  TerminateProcess(process.Get(), kKillExitCode);
  process.Reset();
  if (how.logSuccess) {
    AppendLogLineF(program, " Kill Process(%s:%d) ...Success\r\n", exeName, static_cast<int>(*processId));
  }
}

// Returns only when the own process cannot be opened.
void EndOwnProcess() {
  const DWORD ownId = GetCurrentProcessId();
  const UniqueHandle self(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, ownId));
  if (!self) return;
  WriteLauncherPidFile(ownId);
  EnableDebugPrivilege();
  TerminateProcess(self.Get(), kKillExitCode);
}

void KillRecordedAsLauncher(const char* exeName) {
  if (Contains(exeName, kLauncherNameMarker)) {
    EndOwnProcess();
    return;
  }
  if (!Contains(exeName, kPlayerNameMarker)) return;
  KillRecordedProcess(Program::Launcher, kPlayerPidFile, exeName, {true, true, true});
  KillRecordedProcess(Program::Launcher, kPlayerSubPidFile, exeName, {false, false, true});
}

void KillRecordedAsUpdater(unsigned pauseMs) {
  KillRecordedProcess(Program::Updater, kPlayerPidFile, kPlayerExeName, {false, false, false});
  KillRecordedProcess(Program::Updater, kPlayerSubPidFile, kPlayerExeName, {false, true, false});
  Sleep(pauseMs);
}

void TerminatePlayerAsLauncher(HANDLE process) {
  AppendLogLineF(Program::Launcher, "Process(%s) Terminated\r\n", kPlayerExeName);
  EnableDebugPrivilege();
  if (TerminateProcess(process, kKillExitCode)) {
    AppendLogLineF(Program::Launcher, "Process(%s) Terminated\r\n", kPlayerExeName);
  } else {
    AppendLogLineF(Program::Launcher, "Process(%s) Terminated Failed(%d)\r\n", kPlayerExeName,
                   static_cast<int>(GetLastError()));
  }
}

void TerminatePlayerAsUpdater(HANDLE process) {
  AppendLogLineF(Program::Updater, "Process(%s) Terminated\r\n", kPlayerExeName);
  TerminateProcess(process, kKillExitCode);
}

}  // namespace

// Created new: a file or link someone left under the fixed name is never written through.
bool WriteLauncherPidFile(unsigned long processId) {
  const std::string text = std::to_string(static_cast<int>(processId));
  return WriteFileAnew(FromActiveCodePage(std::string(kLauncherPidFile) + ".new"), FromActiveCodePage(kLauncherPidFile),
                       text);
}

void KillRecordedProcessesFor(Program program, const char* exeName, unsigned updaterPauseMs) {
  if (program == Program::Launcher) {
    KillRecordedAsLauncher(exeName);
  } else {
    KillRecordedAsUpdater(updaterPauseMs);
  }
}

void KillPlayerProcessesFor(Program program) {
  const auto visit = [program](HANDLE process, DWORD, const wchar_t* imagePath) {
    const std::string path = imagePath != nullptr ? NarrowInCLocale(imagePath, kImagePathNarrowBufferSize - 1) : "";
    if (program == Program::Updater && imagePath != nullptr) {
      AppendLogLineF(program, "Process(%s) ...\r\n", path.c_str());
    }
    if (path.find(kPlayerExeName) == std::string::npos) return true;
    if (program == Program::Launcher) {
      TerminatePlayerAsLauncher(process);
    } else {
      TerminatePlayerAsUpdater(process);
    }
    return true;
  };
  ProcessWalkStatus status;
  if (program == Program::Launcher) {
    // Raised before the opens, not only before each termination: a process whose DACL refuses
    // administrators its termination then still opens. One that does not is reported, with the
    // system's error; the start-up check that follows decides whether it stops the start.
    EnableDebugPrivilege();
    status = WalkProcesses(PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, visit,
                           [](DWORD processId, DWORD openError, const wchar_t* imagePath) {
                             if (imagePath == nullptr || !ImagePathNamesPlayer(imagePath)) return;
                             AppendLogLineF(Program::Launcher, "Process(%s:%d) Open Failed(%d)\r\n", kPlayerExeName,
                                            static_cast<int>(processId), static_cast<int>(openError));
                           });
  } else {
    status = WalkProcesses(PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, visit);
  }
  if (status.result == ProcessWalkResult::SnapshotFailed) {
    AppendLogLineF(program, "Process SnapShot Query failed (code:%d) \r\n", static_cast<int>(status.errorCode));
  } else if (status.result == ProcessWalkResult::EnumerationFailed) {
    AppendLogLineF(program, "Process Query failed (code:%d) \r\n", static_cast<int>(status.errorCode));
  }
}

}  // namespace qo
