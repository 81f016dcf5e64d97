// The program-facing names as the updater sees them (compiled with QO_PROGRAM_UPDATER).
#include <string>

#include "common/staging/installed_version.h"
#include "common/log/log.h"
#include "common/process/process_control.h"

void UseUpdaterNames() {
  WriteLog("x\r\n");
  WriteLogF("%d\r\n", 1);
  std::wstring version;
  QueryInstalledVersion(version);
  KillRecordedProcesses();
  KillPlayerProcesses();
}
