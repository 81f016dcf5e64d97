// CSocket: a blocking TCP socket whose waits keep serving the calling thread's
// message queue (timers, painting, input), as the programs expect.
#pragma once

#include <winsock2.h>
#include <windows.h>

// WSAStartup (version 1.1 requested) once per process; FALSE on failure.
BOOL AfxSocketInit();

class CSocket {
 public:
  CSocket() = default;
  ~CSocket();
  CSocket(const CSocket&) = delete;
  CSocket& operator=(const CSocket&) = delete;

  SOCKET m_hSocket = INVALID_SOCKET;

  // IPv4 stream socket bound to `port` (0: any).
  BOOL Create(UINT port = 0);
  // Waits for the connection while serving messages; FALSE on failure (GetLastError).
  // After a failed attempt the next one runs on a fresh handle (m_hSocket changes).
  BOOL Connect(const wchar_t* host, UINT port);
  // Sends all bytes; returns the count sent or SOCKET_ERROR.
  int Send(const void* data, int length);
  // Waits for data while serving messages; returns the byte count, 0 when the peer
  // closed, SOCKET_ERROR on error, on Close from a handler and on WM_QUIT (posted again).
  int Receive(void* buffer, int length);
  void Close();

 private:
  // Waits for one of `events` (FD_*), dispatching messages meanwhile; returns the
  // event bits seen or 0 (WSAGetLastError set) when the wait was abandoned.
  long WaitForEvents(long events, int* eventError);
  BOOL Renew();
  BOOL Fail(int error);
  int FailCall(int error);  // Fail for calls that return a count

  WSAEVENT m_hEvent = WSA_INVALID_EVENT;
  UINT m_nPort = 0;
  bool m_bConnectFailed = false;
};
