// MivoPlayer.exe test double: records its PIDs, shows the player's windows and answers the
// launcher's link as its scenario file says. "--sub <pid>" is its second process, which lives
// until the first one ends.
#include "event_log.h"
#include "link_server.h"
#include "player_windows.h"
#include "scenario.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>

#include "common/paths/staging_paths.h"
#include "common/base/win_handle.h"

namespace {

// Returns the folder of the running executable with its trailing backslash: C:\t\p.exe gives
// C:\t\.
std::wstring ExeFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// Overwrites the file with the PID and a newline; if the file cannot be opened, nothing is written
// and nothing is reported.
void WritePid(const char* path, DWORD pid) {
  if (FILE* f = std::fopen(path, "w")) {
    std::fprintf(f, "%lu\n", pid);
    std::fclose(f);
  }
}

// Starts this same executable with "--sub <own pid>", so the child waits for this process to end.
// Returns the child's PID, or 0 if it could not start. Both handles close on return, since only
// the PID is recorded.
DWORD StartSubProcess() {
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring cmd = L"\"" + std::wstring(exe) + L"\" --sub " + std::to_wstring(GetCurrentProcessId());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0;
  const qo::UniqueHandle thread(pi.hThread);
  const qo::UniqueHandle process(pi.hProcess);
  return pi.dwProcessId;
}

// Waits on the parent for up to 10 minutes. If the PID cannot be opened, for example because the
// parent is already gone, it returns at once.
int RunSubProcess(const wchar_t* parentPid) {
  const qo::UniqueHandle parent(
      OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::wcstoul(parentPid, nullptr, 10))));
  if (parent) WaitForSingleObject(parent.Get(), 600000);
  return 0;
}

// Deny termination to everybody, so that a "leftover player the kill cannot end" can be staged.
void RefuseTermination() {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(D;;0x0001;;;WD)(A;;0x1FFFFE;;;WD)", SDDL_REVISION_1,
                                                            &sd, nullptr))
    return;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  // Any failure here leaves the process's security as it was.
  if (GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted))
    SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
  LocalFree(sd);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  // The sub-process branch runs before the scenario or the event log is touched, so it writes
  // nothing.
  if (argc >= 3 && std::wcscmp(argv[1], L"--sub") == 0) return RunSubProcess(argv[2]);

  const std::wstring folder = ExeFolder();
  const testplayer::Scenario scenario = testplayer::ParseScenario(testplayer::ReadFileText(folder + L"testplayer.ini"));
  testplayer::SetEventLogPath(folder + L"testplayer.log");
  testplayer::LogEvent("started");
  // Applied before the PID files appear, so a test that reads them finds the process already
  // protected.
  if (scenario.protect) RefuseTermination();
  if (scenario.pidFiles) {
    WritePid(qo::kPlayerPidFile, GetCurrentProcessId());
    if (scenario.subProcess) WritePid(qo::kPlayerSubPidFile, StartSubProcess());
  }
  // The lambda holds its own copy of the scenario, because the detached thread can outlive this
  // frame.
  std::thread([scenario] { testplayer::RunLinkServer(scenario); }).detach();
  if (!testplayer::CreatePlayerWindows(scenario)) testplayer::LogEvent("windows failed");

  // The signed difference of tick counts turns non-negative once exitAfterMs has passed, even if
  // GetTickCount wraps around in between.
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(scenario.exitAfterMs);
  MSG msg;
  for (;;) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // WM_QUIT comes from PostQuitMessage when the main window is destroyed, and it ends the
      // process with code 0.
      if (msg.message == WM_QUIT) return 0;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (static_cast<int>(GetTickCount() - deadline) >= 0) {
      testplayer::LogEvent("lifetime over");
      // ExitProcess also ends the detached link-server thread.
      ExitProcess(0);
    }
    // Sleeps up to 200 ms or until input arrives, so the deadline is rechecked several times a
    // second.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_ALLINPUT);
  }
}
