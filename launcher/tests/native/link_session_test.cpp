// The player link's rules: connect attempts, one request and its answer, and the watchdog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_launcher.h"

namespace qol::test {
namespace {

// One line per refused attempt, counted from 0.
std::vector<std::string> ConnectLogs(int refused) {
  std::vector<std::string> lines;
  for (int i = 0; i < refused; ++i)
    lines.push_back("SockConnect : Count(" + std::to_string(i) + ")\r\n");
  return lines;
}

TEST(Connect, RefusedAttemptsAreLoggedAndTheSuccessNamesItsAttempt) {
  // The success line names the refusal count, which is the 0-based index of the attempt that got
  // through. There is one wait per refusal, each of kConnectRetryMs, and no wait when the first
  // attempt succeeds.
  for (int refused : {0, 1, 10, kConnectAttempts - 1}) {
    Launcher launcher;
    launcher.fake.failedConnects = refused;
    EXPECT_TRUE(launcher.link.ConnectToPlayer());
    EXPECT_TRUE(launcher.link.IsConnected());
    std::vector<std::string> expected = ConnectLogs(refused);
    expected.push_back("[Socket] create and connect SUCCESS(" + std::to_string(refused) + ")\r\n");
    EXPECT_EQ(launcher.fake.logLines, expected) << refused;
    EXPECT_EQ(launcher.fake.waits, refused);
    EXPECT_EQ(launcher.fake.lastWaitMs, refused ? kConnectRetryMs : 0u);
  }
}

TEST(Connect, GivesUpAfter360AttemptsAndGoesOnUnconnected) {
  Launcher launcher;
  // A negative count makes the fake refuse every attempt. ConnectToPlayer still returns true, but
  // the link stays unconnected after all 360 Count lines and a closing warning.
  launcher.fake.failedConnects = -1;
  EXPECT_TRUE(launcher.link.ConnectToPlayer());
  EXPECT_FALSE(launcher.link.IsConnected());
  std::vector<std::string> expected = ConnectLogs(kConnectAttempts);
  expected.push_back("[Socket] Suspicious connection status\r\n");
  EXPECT_EQ(launcher.fake.logLines, expected);
  EXPECT_EQ(launcher.fake.connectAttempts, 360);
}

TEST(Connect, CloseDuringAWaitStopsWithoutThatAttemptsLine) {
  Launcher launcher;
  launcher.fake.failedConnects = -1;
  // The window closes during the fifth wait. Only four lines are written even though five attempts
  // were made, so each Count line is written after its wait, and ConnectToPlayer returns false
  // instead of giving up quietly.
  launcher.fake.closeOnWait = 5;
  EXPECT_FALSE(launcher.link.ConnectToPlayer());
  EXPECT_EQ(launcher.fake.logLines, ConnectLogs(4));
  EXPECT_EQ(launcher.fake.connectAttempts, 5);
}

TEST(Connect, SocketThatCannotBeMadeTellsTheUserAndCloses) {
  Launcher launcher;
  // When the socket cannot be created, no attempt is made; the marker is removed before the notice
  // and the close.
  launcher.fake.createFails = true;
  EXPECT_FALSE(launcher.link.ConnectToPlayer());
  EXPECT_EQ(launcher.fake.events,
            (std::vector<std::string>{"marker removed", "notice Failed to create socket.", "close"}));
  EXPECT_EQ(launcher.fake.connectAttempts, 0);
}

// A listener that is not the started player is treated like no player yet: its connection is
// dropped before any word goes out, logged with its process id, and the attempt counts.
TEST(Connect, AForeignListenerIsDroppedAndTheAttemptsGoOn) {
  // The second field is the peer's process id and the third an error code, as the two expected log
  // lines show.
  const PeerCheck stranger{false, 4242, 0};
  const PeerCheck unknown{false, 0, 1168};
  const std::string strangerLine = "[Socket] peer (pid:4242) is not the started player, connection dropped\r\n";
  const std::string unknownLine = "[Socket] peer process not found (code:1168), connection dropped\r\n";
  const struct {
    const char* name;
    int failedConnects;
    std::vector<PeerCheck> peers;
    std::vector<std::string> logLines;
  } cases[] = {
      {"one stranger",
       0,
       {stranger},
       {strangerLine, "SockConnect : Count(0)\r\n", "[Socket] create and connect SUCCESS(1)\r\n"}},
      {"a peer that cannot be found",
       0,
       {unknown},
       {unknownLine, "SockConnect : Count(0)\r\n", "[Socket] create and connect SUCCESS(1)\r\n"}},
      {"refused, then strangers",
       1,
       {stranger, unknown},
       {"SockConnect : Count(0)\r\n", strangerLine, "SockConnect : Count(1)\r\n", unknownLine,
        "SockConnect : Count(2)\r\n", "[Socket] create and connect SUCCESS(3)\r\n"}},
  };
  for (const auto& c : cases) {
    Launcher launcher;
    launcher.fake.failedConnects = c.failedConnects;
    launcher.fake.foreignPeers = c.peers;
    EXPECT_TRUE(launcher.link.ConnectToPlayer()) << c.name;
    EXPECT_TRUE(launcher.link.IsConnected()) << c.name;
    EXPECT_EQ(launcher.fake.logLines, c.logLines) << c.name;
    // One wait per refusal or drop. The accepted peer is checked too, hence one peer check more
    // than the number of dropped peers.
    EXPECT_EQ(launcher.fake.waits, static_cast<int>(c.peers.size()) + c.failedConnects) << c.name;
    std::vector<std::string> expected = {"marker removed"};
    expected.insert(expected.end(), c.peers.size(), "dropped");
    EXPECT_EQ(launcher.fake.Calls(), expected) << c.name;
    EXPECT_EQ(launcher.fake.peerChecks, static_cast<int>(c.peers.size()) + 1) << c.name;
  }
}

// Wine names no owner for another process's socket: such a peer is taken, and the log says so.
TEST(Connect, APeerTheSystemNamesNoProcessForIsTakenAndLogged) {
  Launcher launcher;
  // A peer with neither a process id nor an error code is taken after a single check, and nothing
  // is dropped.
  launcher.fake.foreignPeers = {PeerCheck{false, 0, 0}};
  EXPECT_TRUE(launcher.link.ConnectToPlayer());
  EXPECT_TRUE(launcher.link.IsConnected());
  EXPECT_EQ(launcher.fake.logLines,
            (std::vector<std::string>{"[Socket] peer process not named by the system, taken\r\n",
                                      "[Socket] create and connect SUCCESS(0)\r\n"}));
  EXPECT_EQ(launcher.fake.Calls(), (std::vector<std::string>{"marker removed"}));
  EXPECT_EQ(launcher.fake.peerChecks, 1);
}

TEST(Connect, AStrangerOnEveryAttemptLeavesTheLinkUnconnectedAndItsRequestsUnsent) {
  Launcher launcher;
  // Even 360 strangers make ConnectToPlayer return true; only IsConnected shows the failure.
  launcher.fake.foreignPeers.assign(kConnectAttempts, PeerCheck{false, 4242, 0});
  launcher.fake.replies = {{"update", Answers("required")}};
  EXPECT_TRUE(launcher.link.ConnectToPlayer());
  EXPECT_FALSE(launcher.link.IsConnected());
  EXPECT_EQ(launcher.fake.connectAttempts, kConnectAttempts);
  ASSERT_FALSE(launcher.fake.logLines.empty());
  EXPECT_EQ(launcher.fake.logLines.back(), "[Socket] Suspicious connection status\r\n");
  // The stranger's "required" is never read: the dropped link sends into an unconnected socket.
  EXPECT_EQ(launcher.link.SendRequest("update"), L"");
}

// SetUp connects first and then clears events and log lines, so each test sees only what its own
// requests produce. A failed ASSERT here stops the test.
class Request : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_launcher.link.ConnectToPlayer());
    m_launcher.fake.events.clear();
    m_launcher.fake.logLines.clear();
  }
  Launcher m_launcher;
};

// One request: its answer, what was logged and whether it is still pending.
struct RequestRow {
  const char* name;
  Reply reply;
  const wchar_t* answer;
  std::vector<std::string> logLines;
  bool pending;
};

TEST(Requests, AnswersLogsAndPending) {
  // Answers are widened byte for byte and keep their line ends. A zero byte ends the answer: the
  // 7-byte "ok\0rest" yields L"ok". [TX] is logged in every row, but [RX] only when an answer
  // arrives. A closed peer or a receive error leaves the request pending for the watchdog, while a
  // failed send does not.
  const std::vector<RequestRow> rows = {
      {"answered", Answers("required"), L"required", {"[TX] update\r\n", "[RX] required\r\n"}, false},
      {"line end kept", Answers("required\r\n"), L"required\r\n", {"[TX] update\r\n", "[RX] required\r\n\r\n"}, false},
      {"first zero ends it", Answers(std::string("ok\0rest", 7)), L"ok", {"[TX] update\r\n", "[RX] ok\r\n"}, false},
      {"peer closed", Does(Reply::PeerClosed), L"", {"[TX] update\r\n"}, true},
      {"receive error", Does(Reply::ReceiveError), L"", {"[TX] update\r\n"}, true},
      {"send fails", Does(Reply::SendFails), L"", {"[TX] update\r\n"}, false},
  };
  // Each row builds a fresh Launcher, so no pending state carries over from one row to the next.
  for (const RequestRow& row : rows) {
    Launcher launcher;
    ASSERT_TRUE(launcher.link.ConnectToPlayer());
    launcher.fake.logLines.clear();
    launcher.fake.replies = {{"update", row.reply}};
    EXPECT_EQ(launcher.link.SendRequest("update"), row.answer) << row.name;
    EXPECT_EQ(launcher.fake.logLines, row.logLines) << row.name;
    EXPECT_EQ(launcher.link.IsRequestPending(), row.pending) << row.name;
  }
}

TEST_F(Request, OneReceiveTakesAtMost1023Bytes) {
  m_launcher.fake.replies = {{"update", Answers(std::string(1500, 'x'))}};
  // A 1500-byte reply is read with a 1023-byte buffer, so only the first 1023 bytes become the
  // answer.
  EXPECT_EQ(m_launcher.link.SendRequest("update"), std::wstring(1023, L'x'));
  EXPECT_EQ(m_launcher.fake.receiveCapacity, 1023);
  // the log line is cut to its buffer and keeps its line end
  ASSERT_EQ(m_launcher.fake.logLines.size(), 2u);
  EXPECT_EQ(m_launcher.fake.logLines[1].size(), 511u);
  EXPECT_EQ(m_launcher.fake.logLines[1].substr(509), "\r\n");
}

TEST_F(Request, TheWatchdogStartsOnceWithTheFirstRequest) {
  m_launcher.fake.replies = {{"update", Answers("latest")}, {"noupdate", Answers("ok")}};
  m_launcher.link.SendRequest("update");
  m_launcher.link.SendRequest("noupdate");
  // The watchdog is started before the first send and is not started again for the second request.
  EXPECT_EQ(m_launcher.fake.Calls(), (std::vector<std::string>{"watchdog started", "send update", "send noupdate"}));
}

TEST_F(Request, ClosedSocketIsANoticeWithoutSend) {
  // This reply closes the socket during the first request. The next request still logs [TX], but
  // shows a notice instead of sending.
  m_launcher.fake.replies = {{"update", Does(Reply::CloseWindowMeanwhile)}};
  m_launcher.link.SendRequest("update");
  m_launcher.fake.events.clear();
  EXPECT_EQ(m_launcher.link.SendRequest("noupdate"), L"");
  EXPECT_EQ(m_launcher.fake.Calls(), (std::vector<std::string>{"notice Socket validation error"}));
  EXPECT_TRUE(m_launcher.fake.HasLogLine("[TX] noupdate\r\n"));
}

// The watchdog's passes over a request that stays unanswered.
class Watchdog : public Request {
 protected:
  void LeaveRequestPending() {
    // A receive error leaves the request unanswered. The events and log lines are cleared
    // afterwards so that only the watchdog passes remain.
    m_launcher.fake.replies = {{"update", Does(Reply::ReceiveError)}};
    m_launcher.link.SendRequest("update");
    ASSERT_TRUE(m_launcher.link.IsRequestPending());
    m_launcher.fake.events.clear();
    m_launcher.fake.logLines.clear();
  }
};

TEST_F(Watchdog, GivesUpOnThe62ndPass) {
  LeaveRequestPending();
  for (int pass = 1; pass <= 61; ++pass) {
    ASSERT_TRUE(m_launcher.link.WatchdogPass()) << pass;
    // Each pass over a pending request logs Start(1) with the pass number as its count.
    EXPECT_EQ(m_launcher.fake.logLines.back(), "SockMonitor : Start(1) Count(" + std::to_string(pass) + ")\r\n");
  }
  m_launcher.fake.events.clear();
  // The 62nd pass returns false. It logs the count, marks failure, posts the problem notice from
  // the worker and sends the close, in that order.
  EXPECT_FALSE(m_launcher.link.WatchdogPass());
  EXPECT_EQ(m_launcher.fake.events,
            (std::vector<std::string>{"log Socket is invalid ... count(62)\r\n", "marker fail",
                                      "worker notice There is a problem running the program.\nPlease restart the "
                                      "program.\nIf the same issue occurs again, contact us at help@example.test.",
                                      "close sent"}));
}

TEST_F(Watchdog, IdleLinkCountsNothing) {
  for (int pass = 0; pass < 100; ++pass)
    ASSERT_TRUE(m_launcher.link.WatchdogPass());
  EXPECT_EQ(m_launcher.fake.logLines.back(), "SockMonitor : Start(0) Count(0)\r\n");
  EXPECT_TRUE(m_launcher.fake.Calls().empty());
}

TEST_F(Watchdog, AnAnswerEndsTheCountAndANewRequestStartsFromZero) {
  LeaveRequestPending();
  for (int pass = 0; pass < 50; ++pass)
    ASSERT_TRUE(m_launcher.link.WatchdogPass());
  m_launcher.fake.replies = {{"noupdate", Answers("ok")}};
  m_launcher.link.SendRequest("noupdate");
  // An answered request resets the count to 0 at once. A new pending request then takes the full
  // 61 passes again before failing on the 62nd, so earlier passes do not carry over.
  ASSERT_TRUE(m_launcher.link.WatchdogPass());
  EXPECT_EQ(m_launcher.fake.logLines.back(), "SockMonitor : Start(0) Count(0)\r\n");
  LeaveRequestPending();
  for (int pass = 0; pass < 61; ++pass)
    ASSERT_TRUE(m_launcher.link.WatchdogPass()) << pass;
  EXPECT_FALSE(m_launcher.link.WatchdogPass());
}

TEST_F(Watchdog, TheDownloadsWaitIsNotCounted) {
  LeaveRequestPending();
  for (int pass = 0; pass < 30; ++pass)
    ASSERT_TRUE(m_launcher.link.WatchdogPass());
  // After StopWatchingRequest the pending request is no longer counted; 200 further passes all
  // return true and report Start(0) Count(0).
  m_launcher.link.StopWatchingRequest();
  EXPECT_TRUE(m_launcher.fake.HasLogLine("Socket monitoring stopped by updating of package\r\n"));
  for (int pass = 0; pass < 200; ++pass)
    ASSERT_TRUE(m_launcher.link.WatchdogPass());
  EXPECT_EQ(m_launcher.fake.logLines.back(), "SockMonitor : Start(0) Count(0)\r\n");
}

}  // namespace
}  // namespace qol::test
