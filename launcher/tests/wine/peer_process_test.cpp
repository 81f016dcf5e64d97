// Who is at the other end of a loopback connection, and the process table the link's rule walks.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "launcher_harness.h"
#include "peer_process.h"

namespace qol::test {
namespace {

class OwnedSocket {
 public:
  explicit OwnedSocket(SOCKET s = INVALID_SOCKET) : m_s(s) {}
  ~OwnedSocket() {
    if (m_s != INVALID_SOCKET) closesocket(m_s);
  }
  OwnedSocket(const OwnedSocket&) = delete;
  OwnedSocket& operator=(const OwnedSocket&) = delete;
  SOCKET Get() const { return m_s; }

 private:
  SOCKET m_s;
};

class Winsock : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  }
  void TearDown() override { WSACleanup(); }
};

// Wine names the owner only of sockets a process holds itself, which the connecting side does once
// it has sent: so the lookup is shown from the listener's side, where it must find this process.
TEST_F(Winsock, TheListenersPeerIsTheConnectingProcess) {
  OwnedSocket listener(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener.Get(), 1), 0);
  int length = sizeof address;
  ASSERT_EQ(getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length), 0);

  OwnedSocket client(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  ASSERT_EQ(connect(client.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  OwnedSocket accepted(accept(listener.Get(), nullptr, nullptr));
  ASSERT_NE(accepted.Get(), INVALID_SOCKET);
  ASSERT_EQ(send(client.Get(), "x", 1, 0), 1);
  char byte = 0;
  ASSERT_EQ(recv(accepted.Get(), &byte, 1, 0), 1);

  const PeerProcess peer = FindPeerProcess(accepted.Get());
  ASSERT_TRUE(peer.found) << peer.errorCode;
  EXPECT_EQ(peer.processId, GetCurrentProcessId());

  // A socket with no connection has no peer.
  OwnedSocket lone(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  EXPECT_FALSE(FindPeerProcess(lone.Get()).found);
}

TEST(ProcessTable, AChildOfTheStartedProcessCountsAndNothingElse) {
  const auto self = IdentifyProcess(GetCurrentProcess());
  ASSERT_TRUE(self.has_value());
  ASSERT_EQ(self->id, GetCurrentProcessId());
  qotest::TestProcess child = qotest::TestProcess::Start(BinPath(L"qo_sleeper.exe"), L"--sleep-ms=60000");
  ASSERT_TRUE(child.Started());
  const auto started = IdentifyProcess(child.Handle());
  ASSERT_TRUE(started.has_value());
  EXPECT_GE(started->creationTime, self->creationTime);

  const std::vector<ProcessRow> table = ReadProcessTable();
  EXPECT_TRUE(IsStartedOrDescendant(child.Id(), self, table));
  // The child's starter is not the child's, and Wine's own processes are nobody's here.
  EXPECT_FALSE(IsStartedOrDescendant(GetCurrentProcessId(), started, table));
  int others = 0;
  for (const ProcessRow& row : table) {
    if (row.id == child.Id() || row.id == GetCurrentProcessId()) continue;
    ++others;
    EXPECT_FALSE(IsStartedOrDescendant(row.id, self, table)) << row.id;
  }
  EXPECT_GT(others, 0) << "the snapshot lists the system's processes too";
  EXPECT_TRUE(child.Kill());
}

}  // namespace
}  // namespace qol::test
