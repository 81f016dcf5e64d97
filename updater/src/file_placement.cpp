#include "updater/src/file_placement.h"

#include "common/log.h"
#include "updater/src/step_seam.h"

namespace {

// One step: atomic on one volume. The copy below the program folder is the updater's own.
constexpr DWORD kReplaceFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

// Runs the step until it succeeds, fails for another reason than a held file, or the run's
// waiting budget is spent. Returns 0 or the last error.
template <typename Step>
DWORD RetryWhileHeld(Step step, HeldFileBackOff& backOff, bool& announced) {
  for (int retry = 1;; ++retry) {
    if (step()) return 0;
    const DWORD error = GetLastError();
    if (!IsHeldFileError(error)) return error;
    const unsigned pause = backOff.TakePause(retry);
    if (pause == 0) return error;
    if (!announced) WriteLogF("   --- file is in use, retrying (%d)\r\n", static_cast<int>(error));
    announced = true;
    Sleep(pause);
  }
}

void PlaceThroughTemp(const qo::HeldFile& staged, const std::wstring& destination, HeldFileBackOff& backOff,
                      bool& announced, PlacementOutcome& outcome) {
  const std::wstring temporary = destination + L".tmp";
  outcome.tempError = RetryWhileHeld([&] { return staged.CopyTo(temporary); }, backOff, announced);
  PassFileStep();
  if (outcome.tempError == 0) {
    outcome.replaceError = RetryWhileHeld(
        [&] { return MoveFileExW(temporary.c_str(), destination.c_str(), kReplaceFlags) != 0; }, backOff, announced);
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
  HeldFileBackOff& wait =
      (outcome.destinationExisted && (destinationAttributes & FILE_ATTRIBUTE_DIRECTORY)) ? noWait : backOff;
  bool announced = false;
  if (viaTemp) {
    PlaceThroughTemp(staged, destination, wait, announced, outcome);
    return outcome;
  }
  outcome.replaceError = RetryWhileHeld([&] { return staged.ReplaceTo(destination); }, wait, announced);
  PassFileStep();
  return outcome;
}
