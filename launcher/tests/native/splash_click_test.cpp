// Clicks on the splash: every one logged, the socket error marker while unconnected, the close
// cross's edges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_launcher.h"
#include "splash_click.h"

namespace qol::test {
namespace {

struct ClickRow {
  bool connected;
  int x, y;
  ClickEffect effect;
};

TEST(SplashClick, MarksUnconnectedClicksAndClosesOnTheCross) {
  // The cross covers x from 621 to 644 and y from 11 to 39, edges included. Clicks at x 620, x
  // 645, y 10 and y 40 miss it, and the connection does not change whether a click closes.
  const ClickRow rows[] = {
      {true, 621, 11, ClickEffect::Close}, {true, 644, 39, ClickEffect::Close},  {false, 630, 20, ClickEffect::Close},
      {true, 620, 20, ClickEffect::None},  {true, 645, 20, ClickEffect::None},   {false, 630, 10, ClickEffect::None},
      {false, 630, 40, ClickEffect::None}, {false, 100, 200, ClickEffect::None},
  };
  for (const ClickRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y) + (row.connected ? " connected" : ""));
    FakeLauncher fake;
    EXPECT_EQ(OnSplashClick(1, row.x, row.y, row.connected, fake, fake), row.effect);
    // Every click first logs the button-down with its flags. Only an unconnected click adds the
    // fail marker and then the log line naming the error file.
    std::vector<std::string> expected = {"log OnButtonDown .... called  nFlags(1)\r\n"};
    if (!row.connected) {
      expected.push_back("marker fail");
      expected.push_back("log [socket] not connected .... create file (C:\\Windows\\Temp\\mz_sock_error.txt)\r\n");
    }
    EXPECT_EQ(fake.events, expected);
  }
}

}  // namespace
}  // namespace qol::test
