#include "updater/src/file_placement.h"

#include "common/log.h"
#include "updater/src/step_seam.h"

namespace qou {

namespace {

// One step: atomic on one volume. The copy below the program folder is the updater's own.
constexpr DWORD kReplaceFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

class LoggedWait : public HeldWait {
 public:
  void Announce(unsigned long error) override {
    WriteLogF("   --- file is in use, retrying (%d)\r\n", static_cast<int>(error));
  }
  void Pause(unsigned ms) override { Sleep(ms); }
};

// 0 when the call succeeded, else the system error code it left.
template <typename Call>
unsigned long ErrorOf(Call call) {
  return call() ? 0 : GetLastError();
}

void PlaceThroughTemp(const qo::HeldFile& staged, const std::wstring& destination, HeldFileRetry& retry,
                      PlacementOutcome& outcome) {
  const std::wstring temporary = destination + L".tmp";
  outcome.tempError = retry.Run([&] { return ErrorOf([&] { return staged.CopyTo(temporary); }); });
  PassFileStep();
  if (outcome.tempError == 0) {
    outcome.replaceError = retry.Run([&] {
      return ErrorOf([&] { return MoveFileExW(temporary.c_str(), destination.c_str(), kReplaceFlags) != 0; });
    });
    PassFileStep();
  }
  if (!outcome.Placed()) {
    // Only a copy: the staged file is still where the next run finds it.
    DeleteFileW(temporary.c_str());
    PassFileStep();
    return;
  }
  // Through the handle: the staged name may lead elsewhere by now; the held file does not.
  if (!staged.Remove()) outcome.stagedRemoveError = GetLastError();
  PassFileStep();
}

}  // namespace

PlacementOutcome PlaceStagedFile(const qo::HeldFile& staged, const std::wstring& destination,
                                 DWORD destinationAttributes, bool viaTemp, HeldFileBackOff& backOff) {
  PlacementOutcome outcome;
  outcome.viaTemp = viaTemp;
  outcome.destinationExisted = destinationAttributes != INVALID_FILE_ATTRIBUTES;
  // A folder in the way is not held by anybody: no waiting for it.
  HeldFileBackOff noWait(0);
  HeldFileBackOff& budget =
      (outcome.destinationExisted && (destinationAttributes & FILE_ATTRIBUTE_DIRECTORY)) ? noWait : backOff;
  LoggedWait wait;
  HeldFileRetry retry(budget, wait);
  if (viaTemp) {
    PlaceThroughTemp(staged, destination, retry, outcome);
    return outcome;
  }
  outcome.replaceError = retry.Run([&] { return ErrorOf([&] { return staged.ReplaceTo(destination); }); });
  PassFileStep();
  return outcome;
}

}  // namespace qou
