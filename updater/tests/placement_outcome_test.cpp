#include "updater/rules/placement_outcome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qou {
namespace {

constexpr const char* kDestination = "C:\\Program Files (x86)\\Quelto Player\\qolauncher.exe";

struct PlacementCase {
  const char* name;
  PlacementOutcome outcome;
  bool placed;
  bool stagedRemains;
  std::vector<std::string> lines;
};

TEST(PlacementOutcome, LinesFollowTheStepsAndTheStagedFileStaysUnlessPlaced) {
  const PlacementCase cases[] = {
      {"new plain file", {false, false, 0, 0, 0}, true, false, {"   --- file is replaced\r\n"}},
      {"plain file over an older one",
       {true, false, 0, 0, 0},
       true,
       false,
       {"   -- old file is removed\r\n", "   --- file is replaced\r\n"}},
      {"older file held",
       {true, false, 0, 32, 0},
       false,
       true,
       {"   -- old file is remove FAIL(32)\r\n", "   --- file is replace FAIL (32)\r\n"}},
      {"new file, folder cannot be written",
       {false, false, 0, 5, 0},
       false,
       true,
       {"   --- file is replace FAIL (5)\r\n"}},
      // Every file is installed as a copy: a plain file whose copy fails was never near its
      // destination either, so the old file stays for the copy's reason, told first.
      {"plain file, copy fails",
       {true, false, 112, 0, 0},
       false,
       true,
       {"   -- old file is remove FAIL(112)\r\n", "   --- file is replace FAIL (112)\r\n"}},
      {"new plain file, copy fails", {false, false, 112, 0, 0}, false, true, {"   --- file is replace FAIL (112)\r\n"}},
      {"executable over an older one",
       {true, true, 0, 0, 0},
       true,
       false,
       {"   -- old file is removed\r\n",
        "   --- file is replaced to TEMP(C:\\Program Files (x86)\\Quelto Player\\qolauncher.exe.tmp)\r\n",
        "   --- file is replaced\r\n"}},
      // The destination was never touched: the old file stays, then the failed copy is told twice.
      {"executable, copy to the temporary name fails",
       {true, true, 112, 0, 0},
       false,
       true,
       {"   -- old file is remove FAIL(112)\r\n", "   --- file is replace to TEMP file (FAIL : 112)\r\n",
        "   --- file is replace FAIL (112)\r\n"}},
      {"new executable, copy to the temporary name fails",
       {false, true, 32, 0, 0},
       false,
       true,
       {"   --- file is replace to TEMP file (FAIL : 32)\r\n", "   --- file is replace FAIL (32)\r\n"}},
      {"executable copied, running one held",
       {true, true, 0, 5, 0},
       false,
       true,
       {"   -- old file is remove FAIL(5)\r\n",
        "   --- file is replaced to TEMP(C:\\Program Files (x86)\\Quelto Player\\qolauncher.exe.tmp)\r\n",
        "   --- file is replace FAIL (5)\r\n"}},
      // In place, but the staged file could not be removed: it stays staged.
      {"placed, staged file not removed",
       {false, true, 0, 0, 32},
       true,
       true,
       {"   --- file is replaced to TEMP(C:\\Program Files (x86)\\Quelto Player\\qolauncher.exe.tmp)\r\n",
        "   --- file is replaced\r\n", "   --- staged file not removed (32)\r\n"}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.outcome.Placed(), c.placed);
    EXPECT_EQ(c.outcome.StagedRemains(), c.stagedRemains);
    EXPECT_EQ(PlacementLogLines(c.outcome, kDestination), c.lines);
  }
}

}  // namespace
}  // namespace qou
