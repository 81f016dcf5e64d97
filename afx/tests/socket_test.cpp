// CSocket against a listener of this process: connect, send, receive, and the
// message queue served while the calls wait.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "afx/afx.h"
#include "test_ids.h"

namespace {

// A loopback listener on a free port; the peer's side of each test runs in a thread.
class Listener {
 public:
  // Binding to port 0 on loopback lets the system pick a free port, which getsockname reads back;
  // until Listen, connections to it are refused.
  Listener() {
    m_socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
  ~Listener() { ::closesocket(m_socket); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  UINT Port() const { return m_port; }
  // A backlog of 1 is enough: each test accepts a single connection.
  bool Listen() { return ::listen(m_socket, 1) == 0; }
  // Gives up after 5 s so that a failing test cannot hang its peer thread.
  SOCKET Accept() {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(m_socket, &ready);
    timeval limit{5, 0};
    // Winsock ignores select's first argument; a return of 1 means the listening socket is
    // readable, that is, a connection is pending.
    if (::select(0, &ready, nullptr, nullptr, &limit) != 1) return INVALID_SOCKET;
    return ::accept(m_socket, nullptr, nullptr);
  }

 private:
  SOCKET m_socket;
  UINT m_port = 0;
};

// One recv of at most 63 bytes; on peer close or error it returns an empty string.
std::string ReceiveText(SOCKET peer) {
  char buffer[64] = {};
  int count = ::recv(peer, buffer, sizeof buffer - 1, 0);
  return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : std::string();
}

// The start timer fires once after 10 ms and runs all socket work; the tick timer keeps firing
// every 50 ms.
constexpr UINT_PTR kStartTimer = 1;
constexpr UINT_PTR kTickTimer = 2;

// Connects and asks from a timer, as the launcher does, while a 50 ms timer ticks.
class LinkDialog : public CDialog {
 public:
  explicit LinkDialog(UINT port) : CDialog(IDD_TEST_DIALOG), m_port(port) {}

  CSocket socket;
  BOOL connected = FALSE;
  int sent = 0;
  // -2 is neither a count nor SOCKET_ERROR, so it shows Receive never returned.
  int received = -2;
  int receiveError = 0;
  std::string answer;
  int ticks = 0;
  int ticksDuringReceive = 0;
  int paintsDuringReceive = 0;
  int closeAfterTicks = 0;  // > 0: a tick closes the socket while Receive waits

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetTimer(kStartTimer, 10);
    SetTimer(kTickTimer, 50);
    return TRUE;
  }
  void OnTimer(UINT_PTR id) override {
    if (id == kTickTimer) {
      ++ticks;
      // The second tick during Receive invalidates the dialog, so a paint can be counted only if
      // Receive's wait dispatches WM_PAINT.
      if (m_inReceive && ticks - m_ticksBefore == 2) Invalidate();
      if (m_inReceive && closeAfterTicks && ticks - m_ticksBefore == closeAfterTicks) {
        socket.Close();
      }
      return;
    }
    // All socket calls run nested inside this handler, so any tick or paint counted meanwhile was
    // dispatched by CSocket's own waits.
    KillTimer(kStartTimer);
    socket.Create();
    connected = socket.Connect(L"127.0.0.1", m_port);
    sent = socket.Send("update", 6);
    char buffer[1024] = {};
    m_ticksBefore = ticks;
    m_paintsBefore = m_paints;
    m_inReceive = true;
    received = socket.Receive(buffer, 1023);
    // Read at once, before later calls can overwrite the thread's last error.
    receiveError = ::WSAGetLastError();
    m_inReceive = false;
    ticksDuringReceive = ticks - m_ticksBefore;
    paintsDuringReceive = m_paints - m_paintsBefore;
    if (received > 0) answer.assign(buffer, static_cast<size_t>(received));
    EndDialog(IDOK);
  }
  void OnPaint() override {
    ++m_paints;
    CDialog::OnPaint();
  }

 private:
  UINT m_port;
  bool m_inReceive = false;
  int m_ticksBefore = 0;
  int m_paints = 0;
  int m_paintsBefore = 0;
};

TEST(AfxSocket, ReceiveKeepsTimersAndPaintingGoing) {
  Listener listener;
  ASSERT_TRUE(listener.Listen());
  std::string request;
  std::thread peer([&] {
    SOCKET link = listener.Accept();
    request = ReceiveText(link);
    ::Sleep(700);
    ::send(link, "required", 8, 0);
    ReceiveText(link);  // until the client closes
    ::closesocket(link);
  });
  {
    LinkDialog dialog(listener.Port());
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.connected);
    EXPECT_EQ(dialog.sent, 6);
    EXPECT_EQ(dialog.received, 8);
    EXPECT_EQ(dialog.answer, "required");
    // About 14 ticks of 50 ms fit into the 700 ms wait.
    EXPECT_GE(dialog.ticksDuringReceive, 5);
    // The paint comes from the Invalidate on the second tick inside Receive.
    EXPECT_GE(dialog.paintsDuringReceive, 1);
  }
  peer.join();
  EXPECT_EQ(request, "update");
}

TEST(AfxSocket, CloseFromAHandlerEndsTheWaitingReceive) {
  Listener listener;
  ASSERT_TRUE(listener.Listen());
  HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread peer([&] {
    SOCKET link = listener.Accept();
    ::WaitForSingleObject(done, 10000);  // never answers
    ::closesocket(link);
  });
  LinkDialog dialog(listener.Port());
  // The third tick after Receive starts, about 150 ms in, closes the socket from inside the wait.
  dialog.closeAfterTicks = 3;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  ::SetEvent(done);
  peer.join();
  ::CloseHandle(done);
  EXPECT_TRUE(dialog.connected);
  EXPECT_EQ(dialog.received, SOCKET_ERROR);
  // Closing from a handler leaves Receive with SOCKET_ERROR, WSAENOTSOCK and no handle.
  EXPECT_EQ(dialog.receiveError, WSAENOTSOCK);
  EXPECT_EQ(dialog.socket.m_hSocket, INVALID_SOCKET);
}

TEST(AfxSocket, PeerCloseReturnsZero) {
  Listener listener;
  ASSERT_TRUE(listener.Listen());
  std::thread peer([&] {
    SOCKET link = listener.Accept();
    ReceiveText(link);
    ::Sleep(100);
    ::closesocket(link);
  });
  LinkDialog dialog(listener.Port());
  EXPECT_EQ(dialog.DoModal(), IDOK);
  peer.join();
  // The peer reads "update", waits 100 ms and closes without answering, so Receive returns 0.
  EXPECT_EQ(dialog.received, 0);
}

TEST(AfxSocket, FailedConnectCanBeRetriedWithTheSameObject) {
  Listener listener;  // bound, not yet listening: connections are refused
  CSocket socket;
  ASSERT_TRUE(socket.Create());
  // Refused because the listener is bound but not yet listening.
  const BOOL refused = socket.Connect(L"127.0.0.1", listener.Port());
  const int refusedError = ::WSAGetLastError();
  EXPECT_FALSE(refused);
  EXPECT_EQ(refusedError, WSAECONNREFUSED);

  ASSERT_TRUE(listener.Listen());
  std::thread peer([&] {
    SOCKET link = listener.Accept();
    ::send(link, "noupdate", 8, 0);
    ::Sleep(100);
    ::closesocket(link);
  });
  // A second Connect on the same object after the refusal; per CSocket, it runs on a fresh handle.
  EXPECT_TRUE(socket.Connect(L"127.0.0.1", listener.Port())) << ::WSAGetLastError();
  char buffer[16] = {};
  EXPECT_EQ(socket.Receive(buffer, sizeof buffer), 8);
  peer.join();
}

TEST(AfxSocket, QuitMessageEndsTheWaitAndIsPostedAgain) {
  Listener listener;
  ASSERT_TRUE(listener.Listen());
  HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread peer([&] {
    SOCKET link = listener.Accept();
    ::WaitForSingleObject(done, 10000);
    ::closesocket(link);
  });
  CSocket socket;
  ASSERT_TRUE(socket.Create());
  ASSERT_TRUE(socket.Connect(L"127.0.0.1", listener.Port()));
  // A thread timer with no window: its callback runs only when Receive's wait dispatches WM_TIMER,
  // and then posts a quit with code 4.
  UINT_PTR timer = ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) { ::PostQuitMessage(4); });
  char buffer[16];
  const int received = socket.Receive(buffer, sizeof buffer);
  const int receiveError = ::WSAGetLastError();
  EXPECT_EQ(received, SOCKET_ERROR);
  EXPECT_EQ(receiveError, WSAEINTR);
  ::KillTimer(nullptr, timer);
  MSG msg{};
  // Receive posts the quit again; PM_REMOVE takes it off so later tests do not see it.
  ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 4u);
  ::SetEvent(done);
  peer.join();
  ::CloseHandle(done);
}

// Never created, so every call fails with WSAENOTSOCK.
TEST(AfxSocket, CallsWithoutASocketFail) {
  CSocket socket;
  char buffer[4];
  struct Call {
    const char* name;
    std::function<bool()> fails;
  };
  const Call calls[] = {{"Connect", [&] { return !socket.Connect(L"127.0.0.1", 1); }},
                        {"Send", [&] { return socket.Send("x", 1) == SOCKET_ERROR; }},
                        {"Receive", [&] { return socket.Receive(buffer, sizeof buffer) == SOCKET_ERROR; }}};
  for (const Call& call : calls) {
    ::WSASetLastError(0);
    const bool failed = call.fails();
    const int error = ::WSAGetLastError();
    EXPECT_TRUE(failed) << call.name;
    EXPECT_EQ(error, WSAENOTSOCK) << call.name;
  }
}

}  // namespace
