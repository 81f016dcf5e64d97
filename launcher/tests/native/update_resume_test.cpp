// The resume of an unfinished update from table rows: what the registry, the staged versions and
// the record hold, and what the launcher logs, counts and hands over.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fake_start.h"

namespace qol::test {
namespace {

using Lines = std::vector<std::string>;

struct ResumeRow {
  const char* name;
  bool updaterJustRan;
  std::vector<std::string> left;
  bool recordTrusted;
  std::optional<int> resumes;
  std::map<std::string, LeftFiles> leftFiles;
  unsigned long writeCountError;
  bool handOverEnds;
  bool handedOver;  // Run's result
  Lines calls;      // after the relaunch mark, which every start takes
  Lines log;
};

void PrintTo(const ResumeRow& row, std::ostream* os) {
  *os << row.name;
}

class ResumeTable : public ::testing::TestWithParam<ResumeRow> {};

TEST_P(ResumeTable, LogsCountsAndHandsOver) {
  const ResumeRow& row = GetParam();
  Start start;
  start.fake.updaterJustRan = row.updaterJustRan;
  start.fake.left = row.left;
  start.fake.recordTrusted = row.recordTrusted;
  start.fake.resumes = row.resumes;
  start.fake.leftFiles = row.leftFiles;
  start.fake.writeCountError = row.writeCountError;
  start.fake.handOverEnds = row.handOverEnds;

  EXPECT_EQ(start.resume.Run(), row.handedOver);
  Lines calls = {"relaunch mark taken"};
  calls.insert(calls.end(), row.calls.begin(), row.calls.end());
  EXPECT_EQ(start.fake.Calls(), calls);
  EXPECT_EQ(start.fake.LogLines(), row.log);
}

const std::vector<std::string> kBoth = {"1.1.3.3", "1.1.3.4"};
const std::string kForgedTrust = qo::RecordTrustText(ForgedRecord().trust);

const ResumeRow kResumeRows[] = {
    {"nothing_left", false, {}, true, 1, {}, 0, true, false, {}, {}},
    {"never_handed_over",
     false,
     kBoth,
     false,
     std::nullopt,
     {},
     0,
     true,
     false,
     {},
     {"Staged versions (1.1.3.3, 1.1.3.4) were never handed to the updater, not resumed\r\n"}},
    {"record_not_trusted",
     false,
     {"1.1.3.4"},
     false,
     0,
     {},
     0,
     true,
     false,
     {},
     {"Unfinished update (1.1.3.4): not resumed, staging record: " + kForgedTrust + "\r\n"}},
    {"not_recorded",
     false,
     {"2.0.0.0"},
     true,
     0,
     {},
     0,
     true,
     false,
     {},
     {"Unfinished update (2.0.0.0): no file the staging record names, not resumed\r\n"}},
    {"updater_just_ran",
     true,
     kBoth,
     true,
     1,
     {{"1.1.3.3", LeftFiles::None}},
     0,
     true,
     false,
     {},
     {"Unfinished update (1.1.3.4): the updater has just run, starting the player\r\n"}},
    {"limit_reached",
     false,
     kBoth,
     true,
     3,
     {},
     0,
     true,
     false,
     {},
     {"Unfinished update (1.1.3.3, 1.1.3.4): resumed 3 times already, starting normally\r\n"}},
    {"still_in_use",
     false,
     kBoth,
     true,
     0,
     {{"1.1.3.3", LeftFiles::AllHeld}, {"1.1.3.4", LeftFiles::AllHeld}},
     0,
     true,
     false,
     {},
     {"Unfinished update (1.1.3.3, 1.1.3.4): its files are still in use, starting the player\r\n"}},
    // The count is written before the hand-over: a resume that ends the process is counted.
    {"resumed",
     false,
     kBoth,
     true,
     1,
     {{"1.1.3.3", LeftFiles::AllHeld}},
     0,
     true,
     true,
     {"resume count 2", "hand over"},
     {"Unfinished update (1.1.3.3, 1.1.3.4): resuming it (2/3)\r\n"}},
    {"first_resume_of_a_record_never_handed_over",
     false,
     {"1.1.3.3"},
     true,
     std::nullopt,
     {},
     0,
     true,
     true,
     {"resume count 1", "hand over"},
     {"Unfinished update (1.1.3.3): resuming it (1/3)\r\n"}},
    {"count_not_written",
     false,
     kBoth,
     true,
     0,
     {},
     5,
     true,
     false,
     {"resume count 1"},
     {"Unfinished update (1.1.3.3, 1.1.3.4): resuming it (1/3)\r\n", "Resume count not written (code:5)\r\n",
      "Unfinished update (1.1.3.3, 1.1.3.4): not resumed, starting the player\r\n"}},
    {"no_updater_started",
     false,
     {"1.1.3.4"},
     true,
     2,
     {},
     0,
     false,
     false,
     {"resume count 3", "hand over"},
     {"Unfinished update (1.1.3.4): resuming it (3/3)\r\n",
      "Unfinished update (1.1.3.4): no updater started, starting the player\r\n"}},
};

INSTANTIATE_TEST_SUITE_P(UpdateResume, ResumeTable, ::testing::ValuesIn(kResumeRows),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace qol::test
