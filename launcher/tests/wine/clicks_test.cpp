/*
 * Drives the launcher's splash window with posted mouse clicks and checks the outcome in the exit
 * code, the player process and the logs. Clicks on the close cross end the launcher and the player
 * once the socket link is up. Clicks just beside the cross leave both running. Clicks before the
 * link connects each append "fail" to the temp error file.
 */
#include "launcher_fixture.h"

namespace qol::test {
namespace {

class Clicks : public LauncherTest {
 protected:
  // The messages are posted, not sent, so a test must wait for their effects in the log or the
  // process.
  static void Click(HWND splash, int x, int y) {
    PostMessageW(splash, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(splash, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
};

}  // namespace
}  // namespace qol::test

// POINT lives in the global namespace, so gtest finds this printer by argument-dependent lookup
// there and shows a parameter as "x,y".
void PrintTo(const POINT& p, std::ostream* os) {
  *os << p.x << "," << p.y;
}

namespace qol::test {
namespace {

class CloseCross : public Clicks, public ::testing::WithParamInterface<POINT> {};

TEST_P(CloseCross, ClickInsideClosesTheLauncherAndThePlayer) {
  LauncherRun run = LauncherRun::WithPlayer(L"cross", "player_window_delay_ms=-1\n");
  HWND splash = run.WaitForSplash();
  ASSERT_NE(splash, nullptr);
  ASSERT_TRUE(WaitForLogLine("[Socket] create and connect SUCCESS(", 10000));
  Click(splash, GetParam().x, GetParam().y);
  const auto code = run.WaitForExitCode(10000);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0u) << "a clean end of the dialog, not exit code 9 nor a crash";
  EXPECT_TRUE(qotest::ProcessIdsWithImagePath(L"MivoPlayer.exe").empty());
  EXPECT_TRUE(LogHas(LauncherLog(), "OnButtonDown .... called  nFlags(1)"));
  EXPECT_FALSE(qotest::PathExists(std::string("C:\\Windows\\Temp\\mz_sock_error.txt"))) << "link was connected";
}

// These are opposite corners of the cross. Together with the miss points below (620, 645, y 10, y
// 40) they pin its hit area to x 621..644 and y 11..39 inclusive.
INSTANTIATE_TEST_SUITE_P(Corners, CloseCross, ::testing::Values(POINT{621, 11}, POINT{644, 39}),
                         [](const auto& paramInfo) {
                           // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "x" + std::string.
                           std::string name = "x";
                           // Gives test names such as "x621_y11".
                           name += std::to_string(paramInfo.param.x);
                           name += "_y";
                           name += std::to_string(paramInfo.param.y);
                           return name;
                         });

TEST_F(Clicks, ClicksBesideTheCrossDoNotClose) {
  LauncherRun run = LauncherRun::WithPlayer(L"beside_cross", "player_window_delay_ms=-1\n");
  HWND splash = run.WaitForSplash();
  ASSERT_NE(splash, nullptr);
  ASSERT_TRUE(WaitForLogLine("[Socket] create and connect SUCCESS(", 10000));
  for (POINT p : {POINT{620, 20}, POINT{645, 20}, POINT{630, 10}, POINT{630, 40}})
    Click(splash, p.x, p.y);
  // The launcher must still run two seconds later, yet all four clicks reached its button handler.
  EXPECT_FALSE(run.Process().WaitForExit(2000));
  EXPECT_EQ(LogCount(LauncherLog(), "OnButtonDown .... called"), 4);
  EXPECT_TRUE(run.Process().Kill());
}

TEST_F(Clicks, ClicksBeforeTheLinkConnectsAppendFail) {
  LauncherRun run = LauncherRun::WithPlayer(L"not_connected", "listen_delay_ms=60000\nplayer_window_delay_ms=-1\n");
  HWND splash = run.WaitForSplash();
  ASSERT_NE(splash, nullptr);
  // With listen_delay_ms at 60000 the player does not listen yet, so the link stays unconnected
  // while the clicks arrive.
  ASSERT_TRUE(WaitForLogLine("SockConnect : Count(0)", 10000));
  const char kNotConnected[] = "[socket] not connected .... create file (C:\\Windows\\Temp\\mz_sock_error.txt)";
  // Each click once the one before has left its mark in the file and the log.
  for (size_t i = 1; i <= 3; ++i) {
    Click(splash, 300, 150);
    const bool taken = qotest::WaitUntil(
        [&] {
          // Each click appends "fail", four bytes, so after click i the file holds at least 4*i
          // bytes.
          return ReadText("C:\\Windows\\Temp\\mz_sock_error.txt").size() >= 4 * i &&
                 LogCount(LauncherLog(), kNotConnected) >= static_cast<int>(i);
        },
        3000, 100);
    ASSERT_TRUE(taken) << "click " << i << ": \"" << ReadText("C:\\Windows\\Temp\\mz_sock_error.txt") << "\"; "
                       << SeenState();
  }
  EXPECT_EQ(ReadText("C:\\Windows\\Temp\\mz_sock_error.txt"), "failfailfail");
  EXPECT_EQ(LogCount(LauncherLog(), kNotConnected), 3);
  EXPECT_TRUE(run.Process().Kill());
}

}  // namespace
}  // namespace qol::test
