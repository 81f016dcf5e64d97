// The test build's course of the apply (apply_steps.h), linked into Patchrun_steps.exe only: it
// ends its own process at the file-system step named by the environment variable QO_STOP_AT_STEP
// (1 = before the first file-system change) with exit code 77, logs every destination listing,
// and makes no pauses.
#include <windows.h>

#include <cwchar>

#include "common/log/log.h"
#include "common/text/text_convert.h"
#include "updater/src/apply_steps.h"

namespace qou {

namespace {

constexpr unsigned kStoppedExitCode = 77;

long StopStep() {
  wchar_t value[32] = {};
  if (GetEnvironmentVariableW(L"QO_STOP_AT_STEP", value, 32) == 0) return 0;
  return std::wcstol(value, nullptr, 10);
}

class StoppingSteps final : public ApplySteps {
 public:
  void FileStepDone() override {
    // Ended as abruptly as by another process: no clean-up, no flush.
    if (++m_passed == m_stopAt) TerminateProcess(GetCurrentProcess(), kStoppedExitCode);
  }
  // A folder listed again per file makes the apply quadratic, which only a count shows in time.
  void DestinationListed(const std::wstring& folder) override {
    WriteLogF("[seam] destination folder listed (%s)\r\n", qo::ToActiveCodePage(folder).c_str());
  }
  unsigned KillPauseMs() const override { return 0; }
  unsigned SettlePauseMs() const override { return 0; }

 private:
  const long m_stopAt = StopStep();
  long m_passed = 0;
};

}  // namespace

ApplySteps& TheApplySteps() {
  static StoppingSteps steps;
  return steps;
}

}  // namespace qou
