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

using Record = FakeStart::Record;

// One start of the launcher: what the fake reports, and the calls, log lines and result that Run
// must give.
struct ResumeRow {
  const char* name;
  // When set, leftovers are not handed back; the player starts and the log says the updater has
  // just run.
  bool updaterJustRan;
  // The versions found left in the temp folder. With a trusted record, the log names and resumes
  // the record's versions instead.
  std::vector<std::string> left;
  Record record;
  // The stored resume count; as the rows use it, empty means a staging that was never handed over.
  std::optional<int> resumes;
  // Per the rows, a paused start writes the pause one skip further with the fingerprint it had,
  // shown as - where kNoPause has none. A resume resets the skips to 0 with the seen fingerprint
  // 7.
  qo::ResumePause pause;
  std::map<std::string, LeftFiles> leftFiles;
  // A nonzero code makes the count write fail: the code is logged and nothing is handed over.
  unsigned long writeCountError;
  // False makes the hand-over return; the count is then written back one lower and the player
  // starts.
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
  start.fake.record = row.record;
  start.fake.resumes = row.resumes;
  start.fake.pause = row.pause;
  start.fake.leftFiles = row.leftFiles;
  start.fake.writeCountError = row.writeCountError;
  start.fake.handOverEnds = row.handOverEnds;

  // In the rows, Run returns true only when the hand-over is reached and ends the process.
  EXPECT_EQ(start.resume.Run(), row.handedOver);
  Lines calls = {"relaunch mark taken"};
  calls.insert(calls.end(), row.calls.begin(), row.calls.end());
  EXPECT_EQ(start.fake.Calls(), calls);
  EXPECT_EQ(start.fake.LogLines(), row.log);
}

const std::vector<std::string> kBoth = {"1.1.3.3", "1.1.3.4"};
// The forged record's trust text, so the expected log line follows whatever RecordTrustText writes
// for a wrong digest.
const std::string kForgedTrust = qo::RecordTrustText(ForgedRecord().trust);
const qo::ResumePause kNoPause{};
// With every version AllHeld, the start logs that the files are in use and counts nothing, paused
// or not.
const std::map<std::string, LeftFiles> kAllHeld = {{"1.1.3.3", LeftFiles::AllHeld}, {"1.1.3.4", LeftFiles::AllHeld}};
// The fake's probes see fingerprint 7.
const qo::ResumePause kSeenAtLastTry{1, 7};

// Logs show the count as n/3 while under the limit and as a plain number for a resume after a
// pause. A resume writes the count before the pause and the hand-over.
const ResumeRow kResumeRows[] = {
    {"nothing_left", false, {}, Record::Forged, 1, kNoPause, {}, 0, true, false, {}, {}},
    {"never_handed_over",
     false,
     kBoth,
     Record::Forged,
     std::nullopt,
     kNoPause,
     {},
     0,
     true,
     false,
     {},
     {"Staged versions (1.1.3.3, 1.1.3.4) were never handed to the updater, not resumed\r\n"}},
    {"record_not_trusted",
     false,
     {"1.1.3.4"},
     Record::Forged,
     0,
     kNoPause,
     {},
     0,
     true,
     false,
     {},
     {"Unfinished update (1.1.3.4): not resumed, staging record: " + kForgedTrust + "\r\n"}},
    {"not_recorded",
     false,
     {"2.0.0.0"},
     Record::Empty,
     0,
     kNoPause,
     {},
     0,
     true,
     false,
     {},
     {"Unfinished update (2.0.0.0): no file the staging record names, not resumed\r\n"}},
    // The record is the truth: its versions are resumed though nothing names them in the temp folder.
    {"recorded_without_leftovers_in_the_temp_folder",
     false,
     {},
     Record::Trusted,
     0,
     kNoPause,
     {{"1.1.3.3", LeftFiles::None}, {"1.1.3.4", LeftFiles::None}},
     0,
     true,
     true,
     {"resume count 1", "pause 0 7", "hand over"},
     {"Unfinished update (1.1.3.3, 1.1.3.4): resuming it (1/3)\r\n"}},
    {"updater_just_ran",
     true,
     kBoth,
     Record::Trusted,
     1,
     kNoPause,
     {{"1.1.3.3", LeftFiles::None}},
     0,
     true,
     false,
     {},
     {"Unfinished update (1.1.3.3, 1.1.3.4): the updater has just run, starting the player\r\n"}},
    // Paused, not given up: the first start after the limit starts the player and counts itself.
    {"limit_reached",
     false,
     kBoth,
     Record::Trusted,
     3,
     kNoPause,
     {},
     0,
     true,
     false,
     {"pause 1 -"},
     {"Unfinished update (1.1.3.3, 1.1.3.4): resumed 3 times already, starting normally\r\n"}},
    {"paused_until_the_back_off_passes",
     false,
     kBoth,
     Record::Trusted,
     5,
     {2, 7},
     {},
     0,
     true,
     false,
     {"pause 3 7"},
     {"Unfinished update (1.1.3.3, 1.1.3.4): resumed 5 times already, starting normally\r\n"}},
    {"paused_back_off_passed",
     false,
     kBoth,
     Record::Trusted,
     3,
     kSeenAtLastTry,
     {},
     0,
     true,
     true,
     {"resume count 4", "pause 0 7", "hand over"},
     {"Unfinished update (1.1.3.3, 1.1.3.4): trying again after a pause, resuming it (4)\r\n"}},
    {"paused_but_the_files_changed",
     false,
     kBoth,
     Record::Trusted,
     6,
     {0, 5},
     {},
     0,
     true,
     true,
     {"resume count 7", "pause 0 7", "hand over"},
     {"Unfinished update (1.1.3.3, 1.1.3.4): its files changed since the last try, resuming it (7)\r\n"}},
    {"still_in_use",
     false,
     kBoth,
     Record::Trusted,
     0,
     kNoPause,
     kAllHeld,
     0,
     true,
     false,
     {},
     {"Unfinished update (1.1.3.3, 1.1.3.4): its files are still in use, starting the player\r\n"}},
    {"still_in_use_while_paused",
     false,
     kBoth,
     Record::Trusted,
     4,
     {0, 5},
     kAllHeld,
     0,
     true,
     false,
     {},
     {"Unfinished update (1.1.3.3, 1.1.3.4): its files are still in use, starting the player\r\n"}},
    // The count is written before the hand-over: a resume that ends the process is counted.
    {"resumed",
     false,
     kBoth,
     Record::Trusted,
     1,
     kNoPause,
     {{"1.1.3.3", LeftFiles::AllHeld}},
     0,
     true,
     true,
     {"resume count 2", "pause 0 7", "hand over"},
     {"Unfinished update (1.1.3.3, 1.1.3.4): resuming it (2/3)\r\n"}},
    {"first_resume_of_a_record_never_handed_over",
     false,
     {"1.1.3.3"},
     Record::Trusted,
     std::nullopt,
     kNoPause,
     {},
     0,
     true,
     true,
     {"resume count 1", "pause 0 7", "hand over"},
     {"Unfinished update (1.1.3.3, 1.1.3.4): resuming it (1/3)\r\n"}},
    {"count_not_written",
     false,
     kBoth,
     Record::Trusted,
     0,
     kNoPause,
     {},
     5,
     true,
     false,
     {"resume count 1"},
     {"Unfinished update (1.1.3.3, 1.1.3.4): resuming it (1/3)\r\n", "Resume count not written (code:5)\r\n",
      "Unfinished update (1.1.3.3, 1.1.3.4): not resumed, starting the player\r\n"}},
    // No updater ran: the resume is not spent.
    {"no_updater_started",
     false,
     {"1.1.3.4"},
     Record::Trusted,
     2,
     kNoPause,
     {},
     0,
     false,
     false,
     {"resume count 3", "pause 0 7", "hand over", "resume count 2"},
     {"Unfinished update (1.1.3.3, 1.1.3.4): resuming it (3/3)\r\n",
      "Unfinished update (1.1.3.3, 1.1.3.4): no updater started, starting the player\r\n"}},
};

// Row names become test names, so they must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(UpdateResume, ResumeTable, ::testing::ValuesIn(kResumeRows),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace qol::test
