// The start-up from table rows: the player left from before, an unfinished update and the data
// folder decide whether the loading screen and the player start; the calls and log lines in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_start.h"

namespace qol::test {
namespace {

using Events = std::vector<std::string>;

// Every row's events begin with these seven. The data folder is asked first, even in rows where it
// turns out not to be ours.
const Events kBeforeChecks = {"data folder",
                              "log ========== Start QueltoLauncher ===============\r\n",
                              "log ========== 1.1.3.2 ===============\r\n",
                              "data folder notes",
                              "shell items",
                              "leftover stopped",
                              "window shaped"};
// This is the tail of every row that starts the player. The last entry uses the fake's ownPid of
// 77, and own_process_not_opened lists the same calls without it.
const Events kLoadingScreen = {"progress",
                               "player started",
                               "connect timer",
                               "labels",
                               "stage (1/4) Connecting to player...",
                               "log  Write My PID(77) ...\r\n"};
// This is the notice shown when a leftover player is found. Unlike the window-visible notice, it
// carries the retry advice.
const std::string kAlreadyRunning = "notice Quelto Player already running.\r\n     -- after 20~30 seconds, try again!!";

// Concatenates the parts in the order given.
Events Join(std::initializer_list<Events> parts) {
  Events joined;
  for (const Events& part : parts)
    joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

struct StartRow {
  const char* name;
  void (*script)(FakeStart&);
  // Run returns true only in rows that reach the connect timer; a hand-over, a found leftover
  // player or a foreign data folder return false.
  bool running;   // Run's result: the connect timer runs
  Events events;  // everything from the player checks on
};

// gtest uses this to print a parameter, so a failing row is shown by its name instead of raw
// bytes.
void PrintTo(const StartRow& row, std::ostream* os) {
  *os << row.name;
}

class StartTable : public ::testing::TestWithParam<StartRow> {};

TEST_P(StartTable, ChecksDecideWhatStarts) {
  const StartRow& row = GetParam();
  Start start;
  // The script runs before Run so the fake's fields are in place. The comparison then covers every
  // event, so an extra or reordered call fails the row.
  row.script(start.fake);
  EXPECT_EQ(start.start.Run(), row.running);
  EXPECT_EQ(start.fake.events, Join({kBeforeChecks, row.events}));
}

// Row order has no effect: each test builds a fresh Start.
const StartRow kStartRows[] = {
    {"nothing_in_the_way", [](FakeStart&) {}, true, Join({{"relaunch mark taken"}, kLoadingScreen})},
    // The box and the quit do not stop the start: the dialog's loop ends on the quit.
    {"player_window_visible", [](FakeStart& fake) { fake.visiblePlayerWindows = {L"MainWindow"}; }, true,
     Join({{"notice Quelto Player already running", "quit", "relaunch mark taken"}, kLoadingScreen})},
    {"installed_player_still_running",
     [](FakeStart& fake) { fake.leftover.check = PlayerProcessCheck::Found; },
     false,
     {"log MivoPlayer.exe is alive!! \r\n", kAlreadyRunning, "quit", "close"}},
    {"strangers_under_the_players_name",
     [](FakeStart& fake) {
       // Foreign processes only get one log line each, with their id and path; they neither stop
       // the start nor get stopped.
       fake.leftover.foreign = {{12, L"C:\\Users\\x\\MivoPlayer.exe"}, {13, L"D:\\MivoPlayer.exe.bak"}};
     },
     true,
     Join({{"log Process(MivoPlayer.exe:12) is not the installed player, start goes on: "
            "C:\\Users\\x\\MivoPlayer.exe\r\n",
            "log Process(MivoPlayer.exe:13) is not the installed player, start goes on: D:\\MivoPlayer.exe.bak\r\n",
            "relaunch mark taken"},
           kLoadingScreen})},
    {"snapshot_failed",
     [](FakeStart& fake) {
       fake.leftover.check = PlayerProcessCheck::SnapshotFailed;
       // A snapshot or enumeration failure is logged with its code and the start goes on as if
       // nothing were left over.
       fake.leftover.errorCode = 5;
     },
     true, Join({{"log Process SnapShot Query failed (code:5) \r\n", "relaunch mark taken"}, kLoadingScreen})},
    {"enumeration_failed",
     [](FakeStart& fake) {
       fake.leftover.check = PlayerProcessCheck::EnumerationFailed;
       fake.leftover.errorCode = 18;
     },
     true, Join({{"log Process Query failed (code:18) \r\n", "relaunch mark taken"}, kLoadingScreen})},
    {"unfinished_update_handed_over",
     [](FakeStart& fake) {
       fake.left = {"1.1.3.3"};
       fake.record = FakeStart::Record::Trusted;
       // The stored count of 0 is written back as 1, which the log shows as (1/3). The pause is
       // written with skipped 0 and the fake's fingerprint 7. A hand-over that ends returns false
       // before the loading screen.
       fake.resumes = 0;
     },
     false,
     {"relaunch mark taken", "log Unfinished update (1.1.3.3, 1.1.3.4): resuming it (1/3)\r\n", "resume count 1",
      "pause 0 7", "hand over"}},
    // A resume that starts no updater goes on to the player.
    {"unfinished_update_without_updater",
     [](FakeStart& fake) {
       fake.left = {"1.1.3.3"};
       fake.record = FakeStart::Record::Trusted;
       // When the hand-over does not end, the count is reset to 0 and a line is logged before the
       // player starts.
       fake.handOverEnds = false;
     },
     true,
     Join({{"relaunch mark taken", "log Unfinished update (1.1.3.3, 1.1.3.4): resuming it (1/3)\r\n", "resume count 1",
            "pause 0 7", "hand over", "resume count 0",
            "log Unfinished update (1.1.3.3, 1.1.3.4): no updater started, starting the player\r\n"},
           kLoadingScreen})},
    // An unfinished update is looked at before the data folder stops the start.
    {"data_folder_not_ours",
     [](FakeStart& fake) { fake.dataFolderOurs = false; },
     false,
     {"relaunch mark taken", "debug Data folder not safe, the player is not started\r\n", "end launcher"}},
    {"own_process_not_opened",
     [](FakeStart& fake) { fake.ownPid.reset(); },
     true,
     {"relaunch mark taken", "progress", "player started", "connect timer", "labels",
      "stage (1/4) Connecting to player..."}},
};

// The row name becomes the test's name suffix, so every name must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(LauncherStart, StartTable, ::testing::ValuesIn(kStartRows),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace qol::test
