#include "updater/src/launcher_start.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/log/log.h"
#include "common/staging/resume_count.h"
#include "common/paths/staging_paths.h"
#include "common/base/win_handle.h"

namespace qou {

namespace {

bool LauncherFileReadable() {
  std::FILE* file = std::fopen(qo::kInstalledLauncher, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace

void StartInstalledLauncher() {
  if (!LauncherFileReadable()) return;
  // The launcher this starts must not hand what is left straight back to this updater.
  if (const unsigned long error = qo::MarkUpdaterRelaunch())
    WriteLogF("[Updater] relaunch mark not written (%d)\r\n", static_cast<int>(error));
  // Quoted: unquoted, a path with blanks lets the system try "C:\Program.exe" first, and this
  // process runs elevated.
  std::wstring commandLine = std::wstring(L"\"") + qo::kInstalledLauncherW + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION created{};
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &created)) {
    qo::UniqueHandle process(created.hProcess);
    qo::UniqueHandle thread(created.hThread);
    return;
  }
  const int error = static_cast<int>(GetLastError());
  std::printf("CreateProcess failed (%d).\n", error);
  WriteLogF("Create Process failed ... code(%d)\r\n", error);
  // The outer quotes are cmd's own: it strips them and keeps the quoted path.
  const std::string command = std::string("cmd /c \"\"") + qo::kInstalledLauncher + "\"\"";
  std::fflush(stdout);
  std::system(command.c_str());
}

}  // namespace qou
