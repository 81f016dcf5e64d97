// The long waits: the player window limit (60 s), the request watchdog (62 s) and the connect
// limit (360 attempts, about three minutes).
#include "launcher_fixture.h"

namespace qol::test {
namespace {

using msgbox::Button;

// Tests here take from one to six minutes each.
class LongWaits : public LauncherTest {};

// Takes the tick of the first " player window shown" line: "412 90013 player window shown" gives
// 90013. Returns 0 when the line is absent, and std::stoul throws on a malformed tick.
DWORD PlayerShownTick(const LauncherRun& run) {
  const std::string text = ReadText(qotest::Narrow(run.Folder() + L"\\testplayer.log"));
  const size_t at = text.find(" player window shown");
  if (at == std::string::npos) return 0;
  const size_t lineStart = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
  const std::string line = text.substr(lineStart, at - lineStart);  // "<pid> <tick>"
  return static_cast<DWORD>(std::stoul(line.substr(line.find(' ') + 1)));
}

TEST_F(LongWaits, PlayerWindowAfter59SecondsEndsTheLauncherAtOnce) {
  LauncherRun run = LauncherRun::WithPlayer(L"window_59s", "player_window_delay_ms=59000\n");
  // At 50 s the launcher must still run, since the window only comes at 59 s; WaitLimit(20000)
  // then bounds the rest.
  ASSERT_FALSE(run.Process().WaitForExit(50000));
  ASSERT_TRUE(run.Process().WaitForExit(qotest::WaitLimit(20000)));
  const DWORD ended = GetTickCount();
  EXPECT_EQ(run.Process().ExitCode(), 9u);
  const DWORD shown = PlayerShownTick(run);
  ASSERT_NE(shown, 0u);
  // Compares the player's logged tick with GetTickCount here, so both must come from the same
  // clock; the end must follow the window within 2 s.
  EXPECT_LT(ended - shown, 2000u) << "ended " << (ended - shown) << " ms after the window appeared";
  EXPECT_FALSE(qotest::ProcessIdsWithImagePath(L"MivoPlayer.exe").empty()) << "the player keeps running";
}

TEST_F(LongWaits, PlayerWindowNeverShownEndsTheLauncherAfterAboutSixtySeconds) {
  LauncherRun run = LauncherRun::WithPlayer(L"window_never", "player_window_delay_ms=-1\n");
  // Timing starts when "[RX] latest" appears in the log, so the 59–90 s bounds measure only the
  // wait for the window.
  ASSERT_TRUE(WaitForLogLine("[RX] latest", 15000));
  const DWORD decided = GetTickCount();
  ASSERT_TRUE(run.Process().WaitForExit(qotest::WaitLimit(100000)));
  const DWORD waited = GetTickCount() - decided;
  EXPECT_EQ(run.Process().ExitCode(), 9u);
  EXPECT_GE(waited, 59000u);
  EXPECT_LT(waited, 90000u);
  EXPECT_FALSE(qotest::ProcessIdsWithImagePath(L"MivoPlayer.exe").empty()) << "the player keeps running";
}

TEST_F(LongWaits, UnansweredRequestIsGivenUpAfter62Seconds) {
  // silent.update keeps the player from answering, which leaves the watchdog to end the request.
  LauncherRun run = LauncherRun::WithPlayer(L"watchdog", "silent.update=1\nplayer_window_delay_ms=-1\n");
  ASSERT_TRUE(WaitForLogLine("[TX] update", 15000));
  const DWORD sent = GetTickCount();
  const auto text = PressBox(Button::Ok, 90000);
  const DWORD waited = GetTickCount() - sent;
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, std::wstring(L"There is a problem running the program.\nPlease restart the program.\n"
                                L"If the same issue occurs again, contact us at ") +
                       QO_TEST_SUPPORT_EMAIL L".");
  // `sent` is taken when the line is seen by a 100 ms poll, slightly after the real send, so 60 s
  // is a lower bound.
  EXPECT_GE(waited, 60000u);
  const auto code = run.WaitForExitCode(15000);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0u) << "a clean end of the dialog, not exit code 9 nor a crash";
  EXPECT_EQ(ReadText("C:\\Windows\\Temp\\mz_sock_error.txt"), "fail");
  const auto log = LauncherLog();
  EXPECT_TRUE(LogHas(log, "Socket is invalid ... count(62)"));
  EXPECT_TRUE(LogHas(log, "SockMonitor : Start(1) Count(61)"));
  EXPECT_TRUE(qotest::ProcessIdsWithImagePath(L"MivoPlayer.exe").empty()) << "closing ends the player";
}

TEST_F(LongWaits, NoPlayerAtAllGivesUpConnectingAndWaitsForTheWindow) {
  // No player in the folder: the first box reports the failed start, then up to 360 s pass for the
  // 360 connect attempts.
  LauncherRun run = LauncherRun::Start(MakePlayerFolder(L"no_player_long", std::nullopt));
  ASSERT_TRUE(PressBox(Button::Ok).has_value());  // "Failed to execute EXE"
  const auto code = run.WaitForExitCode(360000);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 9u);
  const auto log = LauncherLog();
  EXPECT_EQ(LogCount(log, "SockConnect : Count("), 360);
  EXPECT_TRUE(LogHas(log, "SockConnect : Count(359)"));
  const int suspicious = LogIndex(log, "[Socket] Suspicious connection status");
  ASSERT_GE(suspicious, 0);
  // The suspicious-status line must come before the update is sent.
  EXPECT_LT(suspicious, LogIndex(log, "[TX] update"));
  EXPECT_LT(LogIndex(log, "[RX]"), 0) << "no answer can come";
  EXPECT_LT(LogIndex(log, "[TX] noupdate"), 0);
  EXPECT_LT(LogIndex(log, "[Socket] create and connect SUCCESS"), 0);
}

}  // namespace
}  // namespace qol::test
