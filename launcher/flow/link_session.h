// The launcher's side of the player link: the connect attempts, one request word out and one
// receive back, and the watchdog that gives up on a request left unanswered.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "launch_log.h"
#include "player_link.h"

namespace qol {

inline constexpr int kConnectAttempts = 360;
inline constexpr unsigned kConnectRetryMs = 500;
// A pending request is given up on the watchdog pass after the one that counted this many.
inline constexpr unsigned kRequestTimeoutSeconds = 60;
// One receive takes at most this many bytes (a 1024-byte buffer with its zero).
inline constexpr int kAnswerCapacity = 1023;

// What the link needs from the window and the process around it.
class LinkHost {
 public:
  virtual ~LinkHost() = default;
  // A message box on the dialog thread.
  virtual void ShowNotice(const std::wstring& text) = 0;
  // WM_CLOSE to the dialog, from the dialog thread.
  virtual void RequestClose() = 0;
  // Waits `ms` while serving the window's messages; false when the wait ended early.
  virtual bool ServeWindowFor(unsigned ms) = 0;
  virtual bool IsClosing() const = 0;
  // Starts the watchdog's thread, which calls LinkSession::WatchdogPass once a second.
  virtual void StartWatchdog() = 0;
  virtual void RemoveSocketErrorMarker() = 0;
  virtual void AppendSocketErrorMarker() = 0;
  // From the watchdog's thread: a message box on that thread, then a close posted to the dialog.
  virtual void ShowNoticeFromWorker(const std::wstring& text) = 0;
  virtual void RequestCloseFromWorker() = 0;
};

// Narrow text of the system code page to wide text.
using WidenText = std::wstring (*)(std::string_view);

class LinkSession {
 public:
  LinkSession(PlayerLink& link, LinkHost& host, LaunchLog& log, WidenText widen, std::wstring supportEmail);

  // Creates the socket and connects it. False only when the socket could not be made (the window
  // is then closing) or the window started closing; after the last failed attempt the caller goes
  // on unconnected and its requests get empty answers. A connection taken by a process other than
  // the started player is dropped, logged, and counts as a failed attempt.
  bool ConnectToPlayer();
  // Sends one request word and returns the answer, empty when there was none.
  std::wstring SendRequest(const char* word);
  // One pass of the watchdog (its thread, once a second). False once it gave up on the request:
  // the window is then told to close and the thread ends.
  bool WatchdogPass();
  // The wait for the answer to "doupdate" is as long as the download: the watchdog leaves it be.
  void StopWatchingRequest();

  bool IsConnected() const { return m_bConnected.load() != 0; }
  bool IsRequestPending() const { return m_bRequestPending.load() != 0; }

 private:
  bool AcceptPeer();

  PlayerLink& m_link;
  LinkHost& m_host;
  LaunchLog& m_log;
  WidenText m_widen;
  std::wstring m_supportEmail;
  // Shared with the watchdog's thread.
  std::atomic<int> m_bMonitorStarted{0};
  std::atomic<int> m_bRequestPending{0};
  std::atomic<int> m_bConnected{0};
  std::atomic<unsigned> m_nPendingSeconds{0};
};

}  // namespace qol
