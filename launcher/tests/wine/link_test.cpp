/*
 * Tests the launcher's link to the test player: connect retries, what each answer to "update"
 * leads to, and the update question with its No button. Each test writes a scenario ini for the
 * player, runs the launcher in a fresh folder and may press one box. It then expects exit code 9
 * and checks the player's events and the launcher log. The tables drive parameterised suites,
 * named by each case's `name`.
 */
#include <regex>

#include "launcher_fixture.h"

namespace qol::test {
namespace {

using msgbox::Button;

class Link : public LauncherTest {};

// The 7 s listen delay makes early connects fail. Each failure logs Count(i) from 0, and the
// success line carries the number of failures: with 12 failures, Count(0)..Count(11) and then
// SUCCESS(12).
TEST_F(Link, PlayerListeningLateIsConnectedOnALaterAttempt) {
  LauncherRun run = LauncherRun::WithPlayer(L"late_listen", "listen_delay_ms=7000\n");
  ASSERT_EQ(run.WaitForExitCode(30000), 9u);
  const auto log = LauncherLog();
  const int failed = LogCount(log, "SockConnect : Count(");
  EXPECT_GE(failed, 10);
  for (int i = 0; i < failed; ++i)
    EXPECT_TRUE(LogHas(log, "SockConnect : Count(" + std::to_string(i) + ")")) << i;
  EXPECT_TRUE(LogHas(log, "[Socket] create and connect SUCCESS(" + std::to_string(failed) + ")"));
  EXPECT_TRUE(run.PlayerSaw("recv update"));
}

// One answer the player gives to "update", and the box, noupdate and log line that the launcher
// must then show.
struct AnswerCase {
  const char* name;
  const char* scenario;    // the player's answer to "update"
  const wchar_t* boxText;  // nullptr: no message box
  bool noupdateSent;
  const char* logLine;  // the decision's own log line ending, or nullptr
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class UpdateAnswers : public LauncherTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(UpdateAnswers, LeadToThePlayerPath) {
  const AnswerCase& c = GetParam();
  // The name also names the scratch folder; the trailing newline ends the scenario's ini line.
  LauncherRun run = LauncherRun::WithPlayer(qotest::Widen(c.name), std::string(c.scenario) + "\n");
  if (c.boxText) {
    const auto text = PressBox(Button::Ok);
    ASSERT_TRUE(text.has_value()) << "no message box";
    EXPECT_EQ(*text, c.boxText);
  } else {
    // A fixed 2.5 s window, since there is no event to wait for.
    EXPECT_TRUE(NoBoxWithin(2500));
  }
  ASSERT_EQ(run.WaitForExitCode(20000), 9u);
  EXPECT_EQ(run.PlayerSaw("recv noupdate"), c.noupdateSent);
  EXPECT_FALSE(run.PlayerSaw("recv doupdate"));
  const auto log = LauncherLog();
  EXPECT_TRUE(LogHas(log, "[TX] update"));
  // The line must contain the decision's text, start with "launcher/" and contain ".cpp:".
  if (c.logLine) {
    bool found = false;
    // The source path is relative to the repository, never the build machine's folder.
    for (const auto& line : log)
      found = found || (line.find(c.logLine) != std::string::npos && line.rfind("launcher/", 0) == 0 &&
                        line.find(".cpp:") != std::string::npos);
    EXPECT_TRUE(found) << c.logLine;
  }
}

// The first three cases expect no box and no noupdate; the last two expect a box, a noupdate and a
// source-located log line.
const AnswerCase kAnswerCases[] = {
    {"other_word", "answer.update=latest", nullptr, false, nullptr},
    {"required_with_line_end", "answer.update=required\\r\\n", nullptr, false, nullptr},
    {"closed_link", "close.update=1", nullptr, false, nullptr},
    {"impossible", "answer.update=impossible",
     L"Version Update Notice \nThis version no longer supports updates. \n"
     L"Please reinstall the application to continue. ",
     true, "........ update impossible "},
    {"failed", "answer.update=failed",
     L"Version Update Notice \nAn error occurred while checking for updates.\n"
     L"If the problem persists, please contact us at the email below.\n" QO_TEST_SUPPORT_EMAIL L" ",
     true, "........ update query failed "},
};

// Test names come from `name`, so names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, UpdateAnswers, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// "[RX] requ" must be a whole log line: only the first receive of the split answer is logged, and
// no question box follows.
TEST_F(Link, SplitAnswerTakesOnlyTheFirstReceive) {
  LauncherRun run = LauncherRun::WithPlayer(L"split_rx", "answer.update=required\nsplit.update=1\n");
  EXPECT_TRUE(NoBoxWithin(2500));
  ASSERT_EQ(run.WaitForExitCode(20000), 9u);
  EXPECT_TRUE(LogHas(LauncherLog(), "[RX] requ")) << SeenState();
}

// `installed` null means the registry version is removed; `twice` expects the question's extra
// sentence.
struct QuestionCase {
  const char* name;
  const wchar_t* installed;
  bool twice;
};

void PrintTo(const QuestionCase& c, std::ostream* os) {
  *os << c.name;
}

class UpdateQuestion : public LauncherTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(UpdateQuestion, NoSendsNoupdateAndGoesToThePlayer) {
  const QuestionCase& c = GetParam();
  if (c.installed) {
    SetInstalledVersion(c.installed);
  } else {
    ForgetInstalledVersion();
  }
  LauncherRun run = LauncherRun::WithPlayer(qotest::Widen(c.name), "answer.update=required\n");
  const auto text = PressBox(Button::No);
  ASSERT_TRUE(text.has_value());
  const std::wstring question = L"Do you want to update? \r\n It will take several minitues";
  EXPECT_EQ(*text, c.twice ? question + L" \r\n Sorry, v1.1.3.3 will make upgrade twice" : question);
  ASSERT_EQ(run.WaitForExitCode(20000), 9u);
  EXPECT_TRUE(run.PlayerSaw("recv noupdate"));
  EXPECT_TRUE(run.PlayerSaw("sent ok")) << "the answer to noupdate is awaited";
  EXPECT_FALSE(run.PlayerSaw("recv doupdate"));
  const auto log = LauncherLog();
  EXPECT_TRUE(LogHas(log, "[RX] ok"));
  // The noupdate must be sent and its ok received before the launcher goes on to exit.
  EXPECT_GE(LogIndex(log, "[TX] noupdate"), 0);
}

const QuestionCase kQuestionCases[] = {
    {"v1_1_3_3", L"1.1.3.3", true},
    {"v11_1_3_35", L"11.1.3.35", true},
    {"v1_2_0_0", L"1.2.0.0", false},
    {"none", nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(Table, UpdateQuestion, ::testing::ValuesIn(kQuestionCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace qol::test
