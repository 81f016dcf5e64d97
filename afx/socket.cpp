/*
 * Implements a TCP socket whose blocking calls keep the thread's messages flowing. Create binds
 * the socket and selects network events on an event object, which makes it non-blocking, and
 * Connect, Send and Receive retry on WSAEWOULDBLOCK through WaitForEvents. That wait pumps
 * messages while no event is pending, so handlers may run, and may even close the socket, during
 * any call. Failures return FALSE or SOCKET_ERROR, with the code stored by WSASetLastError.
 */
#include "socket.h"

#include <ws2tcpip.h>

#include "message_pump.h"

namespace {

// WSAStartup once per process, WSACleanup at exit.
struct WinsockSession {
  WinsockSession() {
    WSADATA data{};
    // Winsock 1.1 is requested. A failed start makes AfxSocketInit return FALSE for the rest of
    // the process.
    m_bStarted = ::WSAStartup(MAKEWORD(1, 1), &data) == 0;
  }
  ~WinsockSession() {
    if (m_bStarted) ::WSACleanup();
  }
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
  bool m_bStarted = false;
};

bool ResolveIPv4(const wchar_t* host, UINT port, sockaddr_in& address) {
  ADDRINFOW hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  ADDRINFOW* found = nullptr;
  if (::GetAddrInfoW(host, nullptr, &hints, &found) != 0 || !found) return false;
  // Only the first IPv4 result is used. The port is set by hand because no service name was
  // passed.
  address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  address.sin_port = htons(static_cast<u_short>(port));
  ::FreeAddrInfoW(found);
  return true;
}

}  // namespace

BOOL AfxSocketInit() {
  // The first call from any thread starts Winsock, and C++ runs this initialization only once.
  static WinsockSession session;
  return session.m_bStarted;
}

CSocket::~CSocket() {
  Close();
}

BOOL CSocket::Fail(int error) {
  ::WSASetLastError(error);
  return FALSE;
}

BOOL CSocket::Create(UINT port) {
  // A socket that was already created fails with WSAEISCONN rather than being replaced.
  if (m_hSocket != INVALID_SOCKET) return Fail(WSAEISCONN);
  if (!AfxSocketInit()) return Fail(WSANOTINITIALISED);
  m_nPort = port;
  m_bConnectFailed = false;
  SOCKET handle = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (handle == INVALID_SOCKET) return Fail(::WSAGetLastError());
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<u_short>(port));
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  WSAEVENT event = ::WSACreateEvent();
  // The event selection also makes the socket non-blocking; waits happen in our loop.
  if (::bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof local) == SOCKET_ERROR || event == WSA_INVALID_EVENT ||
      ::WSAEventSelect(handle, event, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE) == SOCKET_ERROR) {
    int error = ::WSAGetLastError();
    if (event != WSA_INVALID_EVENT) ::WSACloseEvent(event);
    ::closesocket(handle);
    return Fail(error);
  }
  m_hSocket = handle;
  m_hEvent = event;
  return TRUE;
}

int CSocket::FailCall(int error) {
  Fail(error);
  return SOCKET_ERROR;
}

void CSocket::Close() {
  if (m_hSocket != INVALID_SOCKET) {
    ::closesocket(m_hSocket);
    m_hSocket = INVALID_SOCKET;
  }
  if (m_hEvent != WSA_INVALID_EVENT) {
    ::WSACloseEvent(m_hEvent);
    m_hEvent = WSA_INVALID_EVENT;
  }
}

long CSocket::WaitForEvents(long events, int* eventError) {
  for (;;) {
    // A handler run below may have closed this socket.
    if (m_hSocket == INVALID_SOCKET) {
      Fail(WSAENOTSOCK);
      return 0;
    }
    WSANETWORKEVENTS seen{};
    if (::WSAEnumNetworkEvents(m_hSocket, m_hEvent, &seen) == SOCKET_ERROR) {
      Fail(::WSAGetLastError());
      return 0;
    }
    // Only requested events end the wait. The enumeration also clears what was recorded, so
    // unrequested events are dropped.
    long wanted = seen.lNetworkEvents & events;
    if (wanted) {
      *eventError = 0;
      for (int bit = 0; bit < FD_MAX_EVENTS; ++bit) {
        // Among the requested events, the highest bit that carries an error wins. For example,
        // FD_READ with no error plus FD_CLOSE with WSAECONNRESET yields WSAECONNRESET.
        if ((wanted & (1L << bit)) && seen.iErrorCode[bit] != 0) *eventError = seen.iErrorCode[bit];
      }
      return wanted;
    }
    // MWMO_INPUTAVAILABLE also wakes for messages already queued. WAIT_OBJECT_0 means a network
    // event, after which the loop reads the events again.
    DWORD woke = ::MsgWaitForMultipleObjectsEx(1, &m_hEvent, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0 + 1 && !AfxPumpWaitingMessages()) {
      Fail(WSAEINTR);  // WM_QUIT: the program is ending
      return 0;
    }
    if (woke == WAIT_FAILED) {
      Fail(WSAEINVAL);
      return 0;
    }
  }
}

BOOL CSocket::Connect(const wchar_t* host, UINT port) {
  if (m_hSocket == INVALID_SOCKET) return Fail(WSAENOTSOCK);
  // Under Wine a socket whose connect was refused fails every later connect
  // (WSAECONNABORTED), so a retry starts over on a fresh handle.
  if (m_bConnectFailed && !Renew()) return FALSE;
  sockaddr_in address{};
  if (!ResolveIPv4(host, port, address)) return Fail(WSAHOST_NOT_FOUND);
  // Marked failed until the connect completes, so any failure exit makes the next Connect renew
  // the handle.
  m_bConnectFailed = true;
  if (::connect(m_hSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    int error = ::WSAGetLastError();
    if (error != WSAEWOULDBLOCK) return Fail(error);
    int eventError = 0;
    if (!WaitForEvents(FD_CONNECT, &eventError)) return FALSE;
    if (eventError != 0) return Fail(eventError);
  }
  m_bConnectFailed = false;
  return TRUE;
}

BOOL CSocket::Renew() {
  Close();
  // The new handle is bound to the same local port that was given to Create.
  return Create(m_nPort);
}

int CSocket::Send(const void* data, int length) {
  if (m_hSocket == INVALID_SOCKET) return FailCall(WSAENOTSOCK);
  const char* bytes = static_cast<const char*>(data);
  int sent = 0;
  while (sent < length) {
    int count = ::send(m_hSocket, bytes + sent, length - sent, 0);
    if (count != SOCKET_ERROR) {
      // A partial send continues from where it stopped; either the whole length goes out or the
      // call fails.
      sent += count;
      continue;
    }
    int error = ::WSAGetLastError();
    if (error != WSAEWOULDBLOCK) return FailCall(error);
    int eventError = 0;
    long seen = WaitForEvents(FD_WRITE | FD_CLOSE, &eventError);
    if (!seen) return SOCKET_ERROR;
    if (eventError != 0) return FailCall(eventError);
  }
  return sent;
}

int CSocket::Receive(void* buffer, int length) {
  if (m_hSocket == INVALID_SOCKET) return FailCall(WSAENOTSOCK);
  for (;;) {
    int count = ::recv(m_hSocket, static_cast<char*>(buffer), length, 0);
    // A count of 0 means the peer closed the connection.
    if (count != SOCKET_ERROR) return count;
    int error = ::WSAGetLastError();
    if (error != WSAEWOULDBLOCK) return FailCall(error);
    int eventError = 0;
    long seen = WaitForEvents(FD_READ | FD_CLOSE, &eventError);
    if (!seen) return SOCKET_ERROR;
    // An error that arrives while data is still readable is ignored, so the data is read first; a
    // later recv then reports the close or the error.
    if (eventError != 0 && !(seen & FD_READ)) return FailCall(eventError);
  }
}
