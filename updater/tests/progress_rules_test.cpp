#include "updater/rules/progress_rules.h"

#include <gtest/gtest.h>

namespace qou {
namespace {

struct TickCase {
  int total, remaining;
  bool applied, applyPending;
  int done, position;
  bool end, relaunch;
};

TEST(ProgressRules, TicksMoveTheBarAndEndTheProgram) {
  const TickCase cases[] = {
      // Three staged files: position 1 before the apply, total - 1 when all are handled.
      {3, 3, false, false, 0, 1, false, false},
      {3, 1, false, false, 2, 3, false, false},
      {3, 0, true, false, 3, 2, true, false},
      // Files outside the staged trees keep the counter up: the apply still ends the program.
      {5, 2, true, false, 3, 4, true, false},
      // Nothing counted: end at the first tick, after starting the launcher.
      {0, 0, false, false, 0, -1, true, true},
      {0, 0, true, false, 0, -1, true, false},
      // Nothing counted, but a deletion list a run left is still to apply: wait for the apply.
      {0, 0, false, true, 0, -1, false, false},
      {0, 0, true, true, 0, -1, true, false},
      {2, 0, false, true, 2, 1, true, true},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.total << "/" << c.remaining << " applied " << c.applied << " lists "
                                    << c.applyPending);
    const ProgressTick tick = NextProgressTick(c.total, c.remaining, c.applied, c.applyPending);
    EXPECT_EQ(tick.done, c.done);
    EXPECT_EQ(tick.position, c.position);
    EXPECT_EQ(tick.endProgram, c.end);
    EXPECT_EQ(tick.relaunchFirst, c.relaunch);
  }
}

TEST(ProgressRules, FileOrdinalCountsFromOne) {
  EXPECT_EQ(FileOrdinal(3, 3), 1);
  EXPECT_EQ(FileOrdinal(3, 1), 3);
}

}  // namespace
}  // namespace qou
