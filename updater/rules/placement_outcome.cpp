/*
 * Turns one placement's outcome into its log lines; a failed temporary copy ends the report early,
 * otherwise each step that ran adds its success or failure line.
 */
#include "updater/rules/placement_outcome.h"

#include <cstdio>

namespace qou {

namespace {

std::string WithCode(const char* format, unsigned long error) {
  // 128 bytes hold each format here with its int code; snprintf cuts a longer result instead of
  // writing past the buffer.
  char line[128];
  std::snprintf(line, sizeof(line), format, static_cast<int>(error));
  return line;
}

}  // namespace

std::vector<std::string> PlacementLogLines(const PlacementOutcome& outcome, std::string_view narrowDestination) {
  std::vector<std::string> lines;
  // With tempError set, the old-file and final lines both report tempError, since the replace step
  // never ran.
  if (outcome.tempError != 0) {
    // The destination was never touched: the old file stays, for the copy's reason, and the
    // failed copy is all else there is to tell.
    if (outcome.destinationExisted)
      lines.push_back(WithCode("   -- old file is remove FAIL(%d)\r\n", outcome.tempError));
    if (outcome.viaTemp)
      lines.push_back(WithCode("   --- file is replace to TEMP file (FAIL : %d)\r\n", outcome.tempError));
    lines.push_back(WithCode("   --- file is replace FAIL (%d)\r\n", outcome.tempError));
    return lines;
  }
  // Example: destination existed, viaTemp, all errors 0 gives "old file is removed", "replaced to
  // TEMP(x.exe.tmp)", then "file is replaced".
  if (outcome.destinationExisted) {
    if (outcome.replaceError == 0)
      lines.push_back("   -- old file is removed\r\n");
    else
      lines.push_back(WithCode("   -- old file is remove FAIL(%d)\r\n", outcome.replaceError));
  }
  if (outcome.viaTemp)
    lines.push_back("   --- file is replaced to TEMP(" + std::string(narrowDestination) + ".tmp)\r\n");
  if (outcome.replaceError == 0)
    lines.push_back("   --- file is replaced\r\n");
  else
    lines.push_back(WithCode("   --- file is replace FAIL (%d)\r\n", outcome.replaceError));
  // Reached once the temporary copy succeeded; a staged-remove failure is logged even after a
  // failed replace.
  if (outcome.stagedRemoveError != 0)
    lines.push_back(WithCode("   --- staged file not removed (%d)\r\n", outcome.stagedRemoveError));
  return lines;
}

}  // namespace qou
