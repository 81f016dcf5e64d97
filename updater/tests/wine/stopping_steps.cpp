// Test build only (see step_seam.h).
#include "updater/src/step_seam.h"

#include <windows.h>

#include <cwchar>

#include "common/log/log.h"
#include "common/text/text_convert.h"

namespace qou {

namespace {

long StopStep() {
  wchar_t value[32] = {};
  if (GetEnvironmentVariableW(L"QO_STOP_AT_STEP", value, 32) == 0) return 0;
  return std::wcstol(value, nullptr, 10);
}

}  // namespace

void PassFileStep() {
  static const long stopAt = StopStep();
  static long passed = 0;
  // Ended as abruptly as by another process: no clean-up, no flush.
  if (++passed == stopAt) TerminateProcess(GetCurrentProcess(), kStepSeamExitCode);
}

void PassFolderListing(const std::wstring& folder) {
  WriteLogF("[seam] destination folder listed (%s)\r\n", qo::ToActiveCodePage(folder).c_str());
}

}  // namespace qou
