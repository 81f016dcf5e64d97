// What happened to one staged file put in place, and the log lines that tell it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qou {

// Each error is a system error code; 0: the step succeeded or was not needed.
struct PlacementOutcome {
  bool destinationExisted = false;
  bool viaTemp = false;                 // logged as an executable's move through the temporary name
  unsigned long tempError = 0;          // the new copy at the temporary name
  unsigned long replaceError = 0;       // the step that puts the new file in place
  unsigned long stagedRemoveError = 0;  // removing the staged file once its copy is in place
  bool Placed() const { return tempError == 0 && replaceError == 0; }
  // The staged file is still in the staging area, for a later run.
  bool StagedRemains() const { return !Placed() || stagedRemoveError != 0; }
};

// The log lines of one placement, each ended by "\r\n", in the order of the steps: old file,
// temporary name, new file, staged file. `narrowDestination` is the destination as logged.
std::vector<std::string> PlacementLogLines(const PlacementOutcome& outcome, std::string_view narrowDestination);

}  // namespace qou
