#include "updater/src/file_placement.h"

#include "common/files/handle_ops.h"
#include "common/log/log.h"
#include "common/files/new_file.h"
#include "updater/src/apply_steps.h"

namespace qou {

namespace {

// 0 when the call succeeded, else the system error code it left.
template <typename Call>
unsigned long ErrorOf(Call call) {
  return call() ? 0 : GetLastError();
}

}  // namespace

void LoggedHeldWait::Announce(unsigned long error) {
  WriteLogF("   --- file is in use, retrying (%d)\r\n", static_cast<int>(error));
}

void LoggedHeldWait::Pause(unsigned ms) {
  Sleep(ms);
}

PlacementOutcome PlaceStagedFile(const qo::HeldFile& staged, const std::wstring& destination,
                                 const DestinationState& installed, bool executableLog, HeldFileBackOff& backOff) {
  PlacementOutcome outcome;
  outcome.viaTemp = executableLog;
  outcome.destinationExisted = installed.attributes != INVALID_FILE_ATTRIBUTES;
  // A folder in the way is not held by anybody: no waiting for it.
  HeldFileBackOff noWait(0);
  HeldFileBackOff& budget =
      (outcome.destinationExisted && (installed.attributes & FILE_ATTRIBUTE_DIRECTORY)) ? noWait : backOff;
  LoggedHeldWait wait;
  HeldFileRetry retry(budget, wait);

  const std::wstring temporary = destination + L".tmp";
  // Only a name the listing showed is removed: asking for a missing name costs a folder read.
  bool staleTemp = installed.tempAttributes != INVALID_FILE_ATTRIBUTES;
  qo::NewFile copy;
  outcome.tempError = retry.Run([&] {
    if (staleTemp) {
      if (!qo::RemoveEntryWithoutFollowing(temporary)) return GetLastError();
      staleTemp = false;
    }
    copy = staged.CopyToNew(temporary);
    return copy.IsOpen() ? 0ul : GetLastError();
  });
  TheApplySteps().FileStepDone();
  // A read-only file refuses being replaced with error 5, as a held one does: cleared through a
  // handle on the name itself, it costs no waiting.
  bool readOnly = outcome.destinationExisted && (installed.attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
                  (installed.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  if (outcome.tempError == 0) {
    outcome.replaceError = retry.Run([&] {
      if (readOnly) {
        if (!qo::ClearReadOnlyWithoutFollowing(destination)) return GetLastError();
        readOnly = false;
      }
      return ErrorOf([&] { return copy.ReplaceTo(destination); });
    });
    TheApplySteps().FileStepDone();
  }
  if (!outcome.Placed()) {
    // Only a copy: the staged file is still where the next run finds it.
    if (copy.IsOpen()) copy.Remove();
    copy.Close();
    TheApplySteps().FileStepDone();
    return outcome;
  }
  copy.Close();
  // Through the handle: the staged name may lead elsewhere by now; the held file does not.
  if (!staged.Remove()) outcome.stagedRemoveError = GetLastError();
  TheApplySteps().FileStepDone();
  return outcome;
}

}  // namespace qou
