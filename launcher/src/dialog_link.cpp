// The dialog's side of the player link: the socket it owns, the waits that keep the window
// served, and the watchdog's thread.
#include <cstdio>
#include <string>

#include "common/log/log.h"
#include "common/base/player_interface.h"
#include "common/paths/staging_paths.h"
#include "launcher_ids.h"
#include "peer_process.h"
#include "qolauncher_dlg.h"
#include "socket_error_marker.h"

namespace {

// One pass of the socket monitor. The tests build a second launcher with a short pass, so that
// the pass counting of the watchdog runs in seconds; the program itself passes once a second.
#ifndef QOL_MONITOR_PASS_MS
#define QOL_MONITOR_PASS_MS 1000
#endif
constexpr DWORD kMonitorPassMs = QOL_MONITOR_PASS_MS;

}  // namespace

bool CqolauncherDlg::Create() {
  return m_socket.Create() != FALSE;
}

bool CqolauncherDlg::Connect() {
  return m_socket.Connect(qo::kPlayerHostW, qo::kPlayerPort) != FALSE;
}

qol::PeerCheck CqolauncherDlg::CheckPeer() {
  const qol::PeerProcess peer = qol::FindPeerProcess(m_socket.m_hSocket);
  if (!peer.found) return {false, 0, peer.errorCode};
  if (peer.processId == 0) return {false, 0, 0};
  return {qol::IsStartedOrDescendant(peer.processId, m_startedPlayer, qol::ReadProcessTable()), peer.processId, 0};
}

void CqolauncherDlg::Drop() {
  m_socket.Close();
  if (!m_socket.Create()) {
    WriteLogF("[Socket] socket not made again (code:%d)\r\n", static_cast<int>(::WSAGetLastError()));
  }
}

bool CqolauncherDlg::IsOpen() const {
  return m_socket.m_hSocket != INVALID_SOCKET;
}

int CqolauncherDlg::Send(std::string_view bytes) {
  return m_socket.Send(bytes.data(), static_cast<int>(bytes.size()));
}

int CqolauncherDlg::Receive(char* buffer, int capacity) {
  return m_socket.Receive(buffer, capacity);
}

void CqolauncherDlg::ShowNotice(const std::wstring& text) {
  AfxMessageBox(text.c_str());
}

void CqolauncherDlg::RequestClose() {
  SendMessage(WM_CLOSE);
}

// Keeps the window alive between connect attempts; ends early on a quit (posted again for the
// dialog's loop) or once a handler started closing the window. The messages go straight to their
// windows: the splash's keyboard filter (its 10 ms pause, the swallowed Enter) is for the dialog's
// own loop, not for this wait.
bool CqolauncherDlg::ServeWindowFor(unsigned ms) {
  const DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < ms) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
      }
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
      if (m_bClosing.load()) return false;
    }
    ::Sleep(10);
  }
  return true;
}

bool CqolauncherDlg::IsClosing() const {
  return m_bClosing.load() != 0;
}

void CqolauncherDlg::StartWatchdog() {
  StartWorker(&CqolauncherDlg::SocketMonitorThread, m_monitorThread);
}

void CqolauncherDlg::RemoveSocketErrorMarker() {
  std::remove(qo::kSocketErrorFile);
}

void CqolauncherDlg::AppendSocketErrorMarker() {
  qol::AppendSocketErrorMarker();
}

// The box belongs to the watchdog's thread: the dialog thread may be waiting in a request.
void CqolauncherDlg::ShowNoticeFromWorker(const std::wstring& text) {
  AfxMessageBox(text.c_str(), MB_OK);
}

// Sent, not posted: the close runs before the watchdog's thread ends, and a window that is
// already gone simply takes nothing.
void CqolauncherDlg::RequestCloseFromWorker() {
  SendMessage(WM_CLOSE);
}

UINT __cdecl CqolauncherDlg::SocketMonitorThread(LPVOID param) {
  static_cast<CqolauncherDlg*>(param)->RunSocketMonitor();
  return 0;
}

void CqolauncherDlg::RunSocketMonitor() {
  while (!WorkersStopped()) {
    if (!m_link.WatchdogPass()) return;
    WorkerPause(kMonitorPassMs);
  }
}
