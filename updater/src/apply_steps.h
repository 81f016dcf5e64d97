// What the apply tells about its own course: each file-system step it finished, each installed
// folder it listed, and how long its fixed pauses are. The updater links one implementation:
// the program's own (product_steps.cpp) notes nothing and pauses for real; the test build's
// (tests/wine/stopping_steps.cpp) ends the process at a chosen step to show that a kill at any
// point loses nothing, logs each listing, and drops the pauses, which only slow its many runs.
#pragma once

#include <string>

namespace qou {

class ApplySteps {
 public:
  // A file-system change, or an attempt at one, is over: a kill from here on finds it done.
  virtual void FileStepDone() = 0;
  // An installed folder was listed, once for all the files merged into it.
  virtual void DestinationListed(const std::wstring& folder) = 0;
  // The wait after the recorded processes are killed.
  virtual unsigned KillPauseMs() const = 0;
  // The wait before the apply and after it.
  virtual unsigned SettlePauseMs() const = 0;

 protected:
  ~ApplySteps() = default;
};

// The one this program was linked with.
ApplySteps& TheApplySteps();

}  // namespace qou
