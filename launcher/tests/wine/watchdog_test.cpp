// The request watchdog's pass counting, on the test build of the launcher whose socket monitor
// passes every 50 ms: the count that takes 62 seconds in the program (see long_test.cpp) runs
// here in a few.
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "launcher_fixture.h"

namespace qol::test {
namespace {

using msgbox::Button;

class Watchdog : public LauncherTest {};

// The counts the monitor logged while the request was pending ("SockMonitor : Start(1) Count(n)").
std::vector<int> PendingCounts(const std::vector<std::string>& log) {
  const std::string prefix = "SockMonitor : Start(1) Count(";
  std::vector<int> counts;
  for (const auto& line : log)
    if (line.rfind(prefix, 0) == 0) counts.push_back(std::atoi(line.c_str() + prefix.size()));
  return counts;
}

TEST_F(Watchdog, UnansweredRequestIsGivenUpOnThe62ndPass) {
  LauncherRun run =
      LauncherRun::WithPlayer(L"watchdog_quick", "silent.update=1\nplayer_window_delay_ms=-1\n", kQuickWatchLauncher);
  const auto text = PressBox(Button::Ok, 60000);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, std::wstring(L"There is a problem running the program.\nPlease restart the program.\n"
                                L"If the same issue occurs again, contact us at ") +
                       QO_TEST_SUPPORT_EMAIL L".");
  const auto code = run.WaitForExitCode(15000);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0u) << "a clean end of the dialog";
  EXPECT_EQ(ReadText("C:\\Windows\\Temp\\mz_sock_error.txt"), "fail");
  EXPECT_TRUE(run.PlayerSaw("recv update"));

  const auto log = LauncherLog();
  // One count a pass while the request waits, 1 to 61; the 62nd pass gives up.
  const std::vector<int> counts = PendingCounts(log);
  std::vector<int> oneAPass(counts.size());
  std::iota(oneAPass.begin(), oneAPass.end(), 1);
  EXPECT_EQ(counts, oneAPass) << "one count a pass, from 1";
  EXPECT_EQ(counts.size(), 61u) << "passes before the give-up";
  const int invalid = LogIndex(log, "Socket is invalid ... count(");
  ASSERT_GE(invalid, 0);
  EXPECT_EQ(log[invalid], "Socket is invalid ... count(62)");
  EXPECT_LT(LogIndex(log, "SockMonitor : Start(1) Count(61)"), invalid);
}

}  // namespace
}  // namespace qol::test
