#include "updater/rules/held_retry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qou {
namespace {

constexpr unsigned long kSharingViolation = 32;
constexpr unsigned long kAccessDenied = 5;
constexpr unsigned long kPathNotFound = 3;

// Records what the retry asks of the world.
class RecordedWait : public HeldWait {
 public:
  void Announce(unsigned long error) override { events.push_back("announce " + std::to_string(error)); }
  void Pause(unsigned ms) override { events.push_back("pause " + std::to_string(ms)); }
  std::vector<std::string> events;
};

// A step that fails with the given errors, one per call, then succeeds.
struct ScriptedStep {
  std::vector<unsigned long> errors;
  int calls = 0;
  unsigned long operator()() {
    const size_t at = static_cast<size_t>(calls++);
    return at < errors.size() ? errors[at] : 0;
  }
};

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

TEST(HeldRetry, OneStepIsRetriedWhileHeldAndNoLonger) {
  const struct {
    const char* name;
    unsigned budgetMs;
    std::vector<unsigned long> errors;
    unsigned long result;
    int calls;
    std::vector<std::string> events;
  } cases[] = {
      {"done at once", 10000, {}, 0, 1, {}},
      {"held twice, then done",
       10000,
       {kSharingViolation, kAccessDenied},
       0,
       3,
       {"announce 32", "pause 50", "pause 100"}},
      {"another error ends at once", 10000, {kPathNotFound, kSharingViolation}, kPathNotFound, 1, {}},
      {"held, then another error",
       10000,
       {kSharingViolation, kPathNotFound},
       kPathNotFound,
       2,
       {"announce 32", "pause 50"}},
      {"budget spent while held", 120, {32, 32, 32, 32}, kSharingViolation, 3, {"announce 32", "pause 50", "pause 70"}},
      {"no budget: neither waited nor announced", 0, {kSharingViolation}, kSharingViolation, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeldFileBackOff backOff(c.budgetMs);
    RecordedWait wait;
    HeldFileRetry retry(backOff, wait);
    ScriptedStep step{c.errors};
    EXPECT_EQ(retry.Run([&] { return step(); }), c.result);
    EXPECT_EQ(step.calls, c.calls);
    EXPECT_EQ(wait.events, c.events);
  }
}

// The copy to the temporary name and the move over the destination are one file: one
// announcement, and each step's back-off starts short again.
TEST(HeldRetry, StepsOfOneFileAnnounceOnceAndShareTheRunBudget) {
  HeldFileBackOff backOff(1000);
  RecordedWait wait;
  HeldFileRetry retry(backOff, wait);
  ScriptedStep copy{{kSharingViolation}};
  ScriptedStep move{{kAccessDenied, kAccessDenied}};
  EXPECT_EQ(retry.Run([&] { return copy(); }), 0u);
  EXPECT_EQ(retry.Run([&] { return move(); }), 0u);
  EXPECT_EQ(wait.events, (std::vector<std::string>{"announce 32", "pause 50", "pause 50", "pause 100"}));
  EXPECT_EQ(backOff.RemainingMs(), 800u);

  // The next file announces again.
  HeldFileRetry nextFile(backOff, wait);
  ScriptedStep held{{kSharingViolation}};
  EXPECT_EQ(nextFile.Run([&] { return held(); }), 0u);
  EXPECT_EQ(wait.events.back(), "pause 50");
  EXPECT_EQ(wait.events[wait.events.size() - 2], "announce 32");
}

}  // namespace
}  // namespace qou
