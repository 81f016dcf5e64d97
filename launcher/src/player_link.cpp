// The link to the player: 127.0.0.1:8124, one request word out, one receive back, and a
// watchdog that gives up on a request left unanswered for more than 61 seconds.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/log.h"
#include "common/player_interface.h"
#include "common/staging_paths.h"
#include "launcher_ids.h"
#include "link_log_line.h"
#include "product_settings.h"
#include "qolauncher_dlg.h"
#include "socket_error_marker.h"

namespace {

// One pass of the socket monitor. The tests build a second launcher with a short pass, so that
// the pass counting of the watchdog runs in seconds; the program itself passes once a second.
#ifndef QOL_MONITOR_PASS_MS
#define QOL_MONITOR_PASS_MS 1000
#endif
constexpr DWORD kMonitorPassMs = QOL_MONITOR_PASS_MS;

// Widens text in the system ANSI code page. The first call counts the characters including the
// terminator, so "abc" gives 4 and the result is resized to 3; a count of 0 (failure) or 1 (empty)
// returns an empty string.
std::wstring FromSystemCodePage(const char* text) {
  const int length = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 1) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
}

void WriteThreadLogF(const char* format, int a, int b) {
  char line[256];
  // snprintf cuts off lines longer than 255 characters.
  std::snprintf(line, sizeof line, format, a, b);
  WriteThreadLog(line);
}

}  // namespace

bool CqolauncherDlg::ConnectToPlayer() {
  // Removes any socket error marker before a new connection.
  std::remove(qo::kSocketErrorFile);
  if (!m_socket.Create()) {
    AfxMessageBox(L"Failed to create socket.");
    SendMessage(WM_CLOSE);
    return false;
  }
  // Between failed attempts the window keeps serving messages; a close during that wait ends the
  // attempts with false.
  for (int attempt = 0; attempt < qol::kConnectAttempts; ++attempt) {
    if (m_socket.Connect(qo::kPlayerHostW, qo::kPlayerPort)) {
      m_bConnected = 1;
      WriteLogF("[Socket] create and connect SUCCESS(%d)\r\n", attempt);
      return true;
    }
    WaitServingMessages(qol::kConnectRetryMs);
    if (m_bClosing.load()) return false;
    WriteLogF("SockConnect : Count(%d)\r\n", attempt);
  }
  // After the last failed attempt the result is still true, with m_bConnected left at 0.
  WriteLog("[Socket] Suspicious connection status\r\n");
  return true;
}

// Keeps the window alive between connect attempts; ends early on a quit or a close.
bool CqolauncherDlg::WaitServingMessages(DWORD ms) {
  const DWORD start = ::GetTickCount();
  // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap.
  while (::GetTickCount() - start < ms) {
    MSG msg;
    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::Sleep(10);
      continue;
    }
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
    if (m_bClosing.load()) return false;
  }
  return true;
}

std::wstring CqolauncherDlg::SendRequest(const char* word) {
  WriteLog(qol::FormatLinkLogLine("[TX]", word).c_str());
  // exchange starts the watchdog thread on the first request only.
  if (!m_bMonitorStarted.exchange(1)) StartWorker(&CqolauncherDlg::SocketMonitorThread, m_monitorThread);
  if (m_socket.m_hSocket == INVALID_SOCKET) {
    AfxMessageBox(L"Socket validation error");
    return std::wstring();
  }
  const int length = static_cast<int>(std::strlen(word));
  const int sent = m_socket.Send(word, length);
  if (sent == SOCKET_ERROR || sent <= 0) return std::wstring();

  // The count is reset before the pending flag is set, so the watchdog never counts this request
  // from an older value.
  m_nPendingSeconds = 0;
  m_bRequestPending = 1;
  char answer[1024];
  // One byte is held back for the terminator written below.
  const int received = m_socket.Receive(answer, sizeof answer - 1);
  if (received == SOCKET_ERROR || received <= 0) return std::wstring();  // stays pending
  answer[received] = '\0';
  WriteLog(qol::FormatLinkLogLine("[RX]", answer).c_str());
  m_bRequestPending = 0;
  return FromSystemCodePage(answer);
}

UINT __cdecl CqolauncherDlg::SocketMonitorThread(LPVOID param) {
  static_cast<CqolauncherDlg*>(param)->RunSocketMonitor();
  return 0;
}

void CqolauncherDlg::RunSocketMonitor() {
  while (!m_bStopWorkers.load()) {
    if (m_bRequestPending.load()) {
      // fetch_add returns the count before the increment; with a limit of 3, the passes read 0, 1,
      // 2, 3 and 4, and the fifth pass gives up and logs count 5.
      const unsigned waited = m_nPendingSeconds.fetch_add(1);
      if (waited > qol::kRequestTimeoutSeconds) {
        WriteThreadLogF("Socket is invalid ... count(%d)\r\n", static_cast<int>(waited + 1), 0);
        qol::AppendSocketErrorMarker();
        const std::wstring text = std::wstring(
                                      L"There is a problem running the program.\nPlease restart the program.\n"
                                      L"If the same issue occurs again, contact us at ") +
                                  qol::kSupportEmail + L".";
        AfxMessageBox(text.c_str(), MB_OK);
        ::SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return;
      }
    } else {
      // Reset whenever no request is pending, so each request starts counting from zero.
      m_nPendingSeconds = 0;
    }
    WriteThreadLogF("SockMonitor : Start(%d) Count(%d)\r\n", m_bRequestPending.load(),
                    static_cast<int>(m_nPendingSeconds.load()));
    WorkerPause(kMonitorPassMs);
  }
}
