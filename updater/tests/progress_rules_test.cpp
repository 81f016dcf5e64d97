#include "updater/rules/progress_rules.h"

#include <gtest/gtest.h>

namespace qou {
namespace {

struct TickCase {
  int total, remaining;
  bool applied;
  int done, position;
  bool end, relaunch;
};

TEST(ProgressRules, TicksMoveTheBarAndEndTheProgram) {
  const TickCase cases[] = {
      // Three staged files: position 1 before the apply, total - 1 when all are handled.
      {3, 3, false, 0, 1, false, false},
      {3, 1, false, 2, 3, false, false},
      {3, 0, true, 3, 2, true, false},
      // Files outside the staged trees keep the counter up: the apply still ends the program.
      {5, 2, true, 3, 4, true, false},
      // Nothing counted: end at the first tick, after starting the launcher.
      {0, 0, false, 0, -1, true, true},
      {0, 0, true, 0, -1, true, false},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.total << "/" << c.remaining << " applied " << c.applied);
    const ProgressTick tick = NextProgressTick(c.total, c.remaining, c.applied);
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
