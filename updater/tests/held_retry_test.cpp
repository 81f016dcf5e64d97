#include "updater/rules/held_retry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(HeldRetry, OnlyHeldFileErrorsAreWaitedFor) {
  for (unsigned long code : {5ul, 32ul, 33ul, 1224ul})
    EXPECT_TRUE(IsHeldFileError(code)) << code;
  // missing path or file, exists, disk full, bad name
  for (unsigned long code : {0ul, 2ul, 3ul, 80ul, 112ul, 123ul, 183ul})
    EXPECT_FALSE(IsHeldFileError(code)) << code;
}

TEST(HeldRetry, PausesDoubleToOneSecondAndStopAtTheRunBudget) {
  HeldFileBackOff backOff;
  std::vector<unsigned> pauses;
  unsigned total = 0;
  for (int retry = 1; retry < 100; ++retry) {
    const unsigned pause = backOff.TakePause(retry);
    if (pause == 0) break;
    pauses.push_back(pause);
    total += pause;
  }
  ASSERT_GE(pauses.size(), 6u);
  EXPECT_EQ(std::vector<unsigned>(pauses.begin(), pauses.begin() + 6),
            (std::vector<unsigned>{50, 100, 200, 400, 800, 1000}));
  EXPECT_EQ(total, 10000u);  // the last pause is cut to what was left
  EXPECT_EQ(backOff.RemainingMs(), 0u);
  // The budget is the run's: the next held file gets no wait at all.
  EXPECT_EQ(backOff.TakePause(1), 0u);
}

TEST(HeldRetry, EachFileStartsShortFromWhatIsLeft) {
  HeldFileBackOff backOff(1000);
  EXPECT_EQ(backOff.TakePause(1), 50u);
  EXPECT_EQ(backOff.TakePause(2), 100u);
  EXPECT_EQ(backOff.TakePause(1), 50u);  // another file
  EXPECT_EQ(backOff.TakePause(6), 800u);
  EXPECT_EQ(backOff.TakePause(7), 0u);  // 1000 - 1000
}

}  // namespace
