// The update decision from table rows: what the player answers and the user chooses, and the
// calls the window and the process saw, in order.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fake_launcher.h"

namespace qol::test {
namespace {

using Calls = std::vector<std::string>;

// These are the texts as the fake records window calls: the leading word tells a question from a
// notice, and the rest is the text shown.
const std::string kQuestion = "ask Do you want to update? \r\n It will take several minitues";
const std::string kQuestionTwice = kQuestion + " \r\n Sorry, v1.1.3.3 will make upgrade twice";
const std::string kImpossibleNotice =
    "notice Version Update Notice \nThis version no longer supports updates. \n"
    "Please reinstall the application to continue. ";
const std::string kFailedNotice =
    "notice Version Update Notice \nAn error occurred while checking for updates.\n"
    "If the problem persists, please contact us at the email below.\nhelp@example.test ";
// Shown when the player answers fail to doupdate; the run then goes on to the player wait.
const std::string kDoUpdateFailedNotice = "notice Temporary update failed. \r\nStart Play!!";

// Every run starts alike: the connect with its marker and stage texts, then "update".
Calls Connected(Calls rest) {
  // The connect always ends with the update request, even when no connect succeeded, as the
  // unconnected test shows.
  Calls calls = {"connect timer stopped", "stage (1/3) Connecting to player...",
                 "marker removed",        "stage (2/3) Checking for updates...",
                 "watchdog started",      "send update"};
  calls.insert(calls.end(), rest.begin(), rest.end());
  return calls;
}

// The tail of every run that starts the player instead of handing over to the updater.
const Calls kPlayerWait = {"stage (3/3) Starting player...", "player wait"};

Calls Join(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct DecisionRow {
  const char* name;
  std::map<std::string, Reply> replies;
  // The user's answer if a question is shown.
  bool yes;
  // The installed version, which picks between the plain question and the twice question.
  const char* installed;
  Calls calls;         // after the connect
  const char* logEnd;  // the decision's own source-line log, or nullptr
};

// Lets gtest print a failing row by its name.
void PrintTo(const DecisionRow& row, std::ostream* os) {
  *os << row.name;
}

class DecisionTable : public ::testing::TestWithParam<DecisionRow> {};

TEST_P(DecisionTable, AnswersLeadToTheirCalls) {
  const DecisionRow& row = GetParam();
  Launcher launcher;
  launcher.fake.replies = row.replies;
  launcher.fake.userSaysYes = row.yes;
  launcher.fake.installedVersion = row.installed;
  launcher.decision.Run();

  EXPECT_EQ(launcher.fake.Calls(), Connected(row.calls));
  ASSERT_FALSE(launcher.fake.logLines.empty());
  // Whatever the row, the decision's first log line is the socket creation start.
  EXPECT_EQ(launcher.fake.logLines.front(), "[Timer_2] Socket creation start\r\n");
  // Set when some log line mentions update_decision.cpp: and ends with logEnd while being longer
  // than it. With logEnd null it stays false, so those rows check nothing about such a line.
  bool sourceLine = false;
  for (const std::string& line : launcher.fake.logLines)
    sourceLine =
        sourceLine || (row.logEnd && line.find("update_decision.cpp:") != std::string::npos &&
                       line.size() > std::strlen(row.logEnd) &&
                       line.compare(line.size() - std::strlen(row.logEnd), std::string::npos, row.logEnd) == 0);
  EXPECT_EQ(sourceLine, row.logEnd != nullptr);
}

// Only an exact required asks the question; a trailing line end or a cut-off word goes straight to
// the player wait, while a zero byte ends the word, so it still asks. After yes, a fail answer to
// doupdate shows a notice and waits. A lost link, fail with a line end, or done all hand over, and
// a window closed during staging stops the run there.
const DecisionRow kDecisionRows[] = {
    {"required_yes_staged",
     {{"update", Answers("required")}, {"doupdate", Answers("done")}},
     true,
     "1.0.0.0",
     {kQuestion, "position 0", "progress started", "backup", "send doupdate", "handed over mark", "hand over"},
     nullptr},
    {"required_yes_fail",
     {{"update", Answers("required")}, {"doupdate", Answers("fail")}},
     true,
     "1.0.0.0",
     Join({kQuestion, "position 0", "progress started", "backup", "send doupdate", kDoUpdateFailedNotice}, kPlayerWait),
     nullptr},
    // Whatever got staged before the link broke, the record vouches for it.
    {"required_yes_link_broke_hands_over",
     {{"update", Answers("required")}, {"doupdate", Does(Reply::PeerClosed)}},
     true,
     "1.0.0.0",
     {kQuestion, "position 0", "progress started", "backup", "send doupdate", "handed over mark", "hand over"},
     nullptr},
    {"required_yes_closed_while_staging",
     {{"update", Answers("required")}, {"doupdate", Does(Reply::CloseWindowMeanwhile)}},
     true,
     "1.0.0.0",
     {kQuestion, "position 0", "progress started", "backup", "send doupdate", "window closed"},
     nullptr},
    {"required_yes_fail_with_line_end_is_staged",
     {{"update", Answers("required")}, {"doupdate", Answers("fail\n")}},
     true,
     "1.0.0.0",
     {kQuestion, "position 0", "progress started", "backup", "send doupdate", "handed over mark", "hand over"},
     nullptr},
    {"required_no",
     {{"update", Answers("required")}, {"noupdate", Answers("ok")}},
     false,
     "1.0.0.0",
     Join({kQuestion, "send noupdate"}, kPlayerWait),
     "........ noupdate \r\n"},
    {"required_twice_1_1_3_3",
     {{"update", Answers("required")}, {"noupdate", Answers("ok")}},
     false,
     "1.1.3.3",
     Join({kQuestionTwice, "send noupdate"}, kPlayerWait),
     "........ noupdate \r\n"},
    {"required_twice_11_1_3_35",
     {{"update", Answers("required")}, {"noupdate", Answers("ok")}},
     false,
     "11.1.3.35",
     Join({kQuestionTwice, "send noupdate"}, kPlayerWait),
     "........ noupdate \r\n"},
    {"required_no_unanswered_noupdate",
     {{"update", Answers("required")}, {"noupdate", Does(Reply::PeerClosed)}},
     false,
     "0.0.0.0",
     Join({kQuestion, "send noupdate"}, kPlayerWait),
     "........ noupdate \r\n"},
    {"impossible",
     {{"update", Answers("impossible")}, {"noupdate", Answers("ok")}},
     true,
     "1.0.0.0",
     Join({kImpossibleNotice, "send noupdate"}, kPlayerWait),
     "........ update impossible \r\n"},
    {"failed",
     {{"update", Answers("failed")}, {"noupdate", Answers("ok")}},
     true,
     "1.0.0.0",
     Join({kFailedNotice, "send noupdate"}, kPlayerWait),
     "........ update query failed \r\n"},
    {"other_word", {{"update", Answers("latest")}}, true, "1.0.0.0", kPlayerWait, nullptr},
    {"noupdate_word", {{"update", Answers("noupdate")}}, true, "1.0.0.0", kPlayerWait, nullptr},
    {"required_with_line_end", {{"update", Answers("required\r\n")}}, true, "1.0.0.0", kPlayerWait, nullptr},
    {"required_cut_by_a_zero",
     {{"update", Answers(std::string("required\0xy", 11))}},
     false,
     "1.0.0.0",
     Join({kQuestion, "send noupdate"}, kPlayerWait),
     "........ noupdate \r\n"},
    {"split_answer_first_part", {{"update", Answers("requ")}}, true, "1.0.0.0", kPlayerWait, nullptr},
    {"empty_answer_peer_closed", {{"update", Does(Reply::PeerClosed)}}, true, "1.0.0.0", kPlayerWait, nullptr},
    {"receive_error", {{"update", Does(Reply::ReceiveError)}}, true, "1.0.0.0", kPlayerWait, nullptr},
    {"send_fails", {{"update", Does(Reply::SendFails)}}, true, "1.0.0.0", kPlayerWait, nullptr},
};

// Each row's name becomes its test name, so names must stay unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, DecisionTable, ::testing::ValuesIn(kDecisionRows),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// With no socket, the run stops after the first stage with a notice and a close, and sends no
// update request.
TEST(Decision, SocketThatCannotBeMadeClosesTheWindowAndAsksNothing) {
  Launcher launcher;
  launcher.fake.createFails = true;
  launcher.fake.replies = {{"update", Answers("required")}};
  launcher.decision.Run();
  EXPECT_EQ(launcher.fake.Calls(), (Calls{"connect timer stopped", "stage (1/3) Connecting to player...",
                                          "marker removed", "notice Failed to create socket.", "close"}));
}

TEST(Decision, CloseDuringTheConnectWaitEndsTheDecisionSilently) {
  Launcher launcher;
  // -1 makes every connect fail; the third wait then closes the window, so the run ends after
  // three attempts with no notice.
  launcher.fake.failedConnects = -1;
  launcher.fake.closeOnWait = 3;
  launcher.decision.Run();
  EXPECT_EQ(launcher.fake.Calls(),
            (Calls{"connect timer stopped", "stage (1/3) Connecting to player...", "marker removed"}));
  EXPECT_EQ(launcher.fake.connectAttempts, 3);
}

// With every connect failing, the run makes all kConnectAttempts tries, still records the update
// request, and goes to the player wait with the link unconnected.
TEST(Decision, NoPlayerListeningGoesOnUnconnectedToThePlayerWait) {
  Launcher launcher;
  launcher.fake.failedConnects = -1;
  launcher.fake.replies = {{"update", Answers("required")}};
  launcher.decision.Run();
  EXPECT_EQ(launcher.fake.Calls(), Connected(kPlayerWait));
  EXPECT_EQ(launcher.fake.connectAttempts, kConnectAttempts);
  EXPECT_FALSE(launcher.link.IsConnected());
}

TEST(Decision, ClosedSocketGetsTheValidationNoticeAndAnEmptyAnswer) {
  Launcher launcher;
  launcher.fake.replies = {{"update", Answers("required")}};
  ASSERT_TRUE(launcher.link.ConnectToPlayer());
  launcher.fake.replies["update"] = Does(Reply::CloseWindowMeanwhile);
  EXPECT_EQ(launcher.link.SendRequest("update"), L"");  // the close closes the socket
  // Clearing the events keeps only what the second request does: one validation notice and an
  // empty answer.
  launcher.fake.events.clear();
  EXPECT_EQ(launcher.link.SendRequest("noupdate"), L"");
  EXPECT_EQ(launcher.fake.Calls(), (Calls{"notice Socket validation error"}));
}

// The player wait: its ticks until the ready window shows, or 600 ticks without it.
struct WaitRow {
  int windowAtTick;  // 0: never
  int ticks;         // ticks given
  int endedAtTick;   // 0: not ended
};

// Traced from the rows: the wait ends on the tick the ready window is seen, or on tick 601 after
// 600 ticks without it. A window first seen at tick 601 also ends it at 601.
TEST(PlayerWait, EndsWhenTheWindowShowsOrAfter600Ticks) {
  const WaitRow rows[] = {
      {1, 5, 1}, {590, 700, 590}, {0, 600, 0}, {0, 601, 601}, {0, 700, 601}, {601, 700, 601},
  };
  for (const WaitRow& row : rows) {
    Launcher launcher;
    launcher.fake.readyWindowAtTick = row.windowAtTick;
    int endedAt = 0;
    for (int tick = 1; tick <= row.ticks; ++tick) {
      launcher.decision.OnPlayerWaitTick();
      // The end is taken as the first tick that leaves any event.
      if (!endedAt && !launcher.fake.events.empty()) endedAt = tick;
    }
    EXPECT_EQ(endedAt, row.endedAtTick) << "window at tick " << row.windowAtTick << ", " << row.ticks << " ticks";
    // That first event must be the end of the run.
    ASSERT_FALSE(endedAt && launcher.fake.events.front() != "end run");
  }
}

}  // namespace
}  // namespace qol::test
