/*
 * Drives the player link through a connect phase, blocking request and answer exchanges, and a
 * watchdog on a second thread. SendRequest starts the watchdog on its first call and marks a
 * request pending until its answer arrives. Each WatchdogPass counts seconds while the request
 * stays pending and gives up after the limit. The pending flag, the count and the connected flag
 * are atomics shared by both threads.
 */
#include "link_session.h"

#include <cstring>
#include <utility>

#include "link_log_line.h"

namespace qol {

LinkSession::LinkSession(PlayerLink& link, LinkHost& host, LaunchLog& log, WidenText widen, std::wstring supportEmail)
    : m_link(link), m_host(host), m_log(log), m_widen(widen), m_supportEmail(std::move(supportEmail)) {}

bool LinkSession::ConnectToPlayer() {
  // Any old socket error marker is removed before trying again. It comes back only through
  // AppendSocketErrorMarker.
  m_host.RemoveSocketErrorMarker();
  if (!m_link.Create()) {
    m_host.ShowNotice(L"Failed to create socket.");
    m_host.RequestClose();
    return false;
  }
  // At 360 attempts with 500 ms served waits between them, the retries take about three minutes.
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    if (m_link.Connect() && AcceptPeer()) {
      m_bConnected = 1;
      m_log.Write(FormatLogText("[Socket] create and connect SUCCESS(%d)\r\n", attempt));
      return true;
    }
    m_host.ServeWindowFor(kConnectRetryMs);
    // The window may have started closing during the wait, and that ends the attempts without
    // logging.
    if (m_host.IsClosing()) return false;
    m_log.Write(FormatLogText("SockConnect : Count(%d)\r\n", attempt));
  }
  m_log.Write("[Socket] Suspicious connection status\r\n");
  // Exhausting every attempt still returns true. m_bConnected stays 0, and later sends see a link
  // that is not open.
  return true;
}

// Any user may listen on the port before the player does: another process's listener is
// treated like no player listening yet. A live connection always has its listener's process id
// on Windows; a system that names none (Wine) cannot be told apart, and is logged.
bool LinkSession::AcceptPeer() {
  const PeerCheck peer = m_link.CheckPeer();
  if (peer.accepted) return true;
  // Zero for both the error and the process id means the system named no listener, and the
  // connection is taken.
  if (peer.errorCode == 0 && peer.processId == 0) {
    m_log.Write("[Socket] peer process not named by the system, taken\r\n");
    return true;
  }
  if (peer.errorCode != 0) {
    m_log.Write(FormatLogText("[Socket] peer process not found (code:%d), connection dropped\r\n",
                              static_cast<int>(peer.errorCode)));
  } else {
    m_log.Write(FormatLogText("[Socket] peer (pid:%d) is not the started player, connection dropped\r\n",
                              static_cast<int>(peer.processId)));
  }
  // The connection is dropped so that the next Connect starts on a fresh socket.
  m_link.Drop();
  return false;
}

std::wstring LinkSession::SendRequest(const char* word) {
  m_log.Write(FormatLinkLogLine("[TX]", word));
  // exchange returns the old flag, so the watchdog is started only by the first request.
  if (!m_bMonitorStarted.exchange(1)) m_host.StartWatchdog();
  if (!m_link.IsOpen()) {
    m_host.ShowNotice(L"Socket validation error");
    return std::wstring();
  }
  if (m_link.Send(std::string_view(word, std::strlen(word))) <= 0) return std::wstring();

  // The count is cleared before the flag is set, so the watchdog never applies an earlier
  // request's count to this one.
  m_nPendingSeconds = 0;
  m_bRequestPending = 1;
  // The one extra byte holds the terminating zero after a full 1023-byte receive.
  char answer[kAnswerCapacity + 1];
  const int received = m_link.Receive(answer, kAnswerCapacity);
  // A failed receive leaves the request pending, and the watchdog counts on from there.
  if (received <= 0) return std::wstring();  // stays pending: the watchdog decides
  answer[received] = '\0';
  m_log.Write(FormatLinkLogLine("[RX]", answer));
  m_bRequestPending = 0;
  // The answer is text: it ends at its first zero byte, if any.
  return m_widen(std::string_view(answer, std::strlen(answer)));
}

bool LinkSession::WatchdogPass() {
  if (m_bRequestPending.load()) {
    // fetch_add returns the count before this pass. The first pending pass sees 0, so the check
    // first passes on the 62nd pass, which logs count 62.
    const unsigned waited = m_nPendingSeconds.fetch_add(1);
    if (waited > kRequestTimeoutSeconds) {
      m_log.WriteFromWorker(FormatLogText("Socket is invalid ... count(%d)\r\n", static_cast<int>(waited + 1)));
      m_host.AppendSocketErrorMarker();
      m_host.ShowNoticeFromWorker(
          L"There is a problem running the program.\nPlease restart the program.\n"
          L"If the same issue occurs again, contact us at " +
          m_supportEmail + L".");
      m_host.RequestCloseFromWorker();
      return false;
    }
  } else {
    // With nothing pending, the count restarts from zero for the next request.
    m_nPendingSeconds = 0;
  }
  m_log.WriteFromWorker(FormatLogText("SockMonitor : Start(%d) Count(%d)\r\n", m_bRequestPending.load(),
                                      static_cast<int>(m_nPendingSeconds.load())));
  return true;
}

void LinkSession::StopWatchingRequest() {
  // Clearing the flag makes the next watchdog passes reset the count instead of timing out.
  m_bRequestPending = 0;
  m_log.WriteFromWorker("Socket monitoring stopped by updating of package\r\n");
}

}  // namespace qol
