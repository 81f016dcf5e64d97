// A scripted player and a recording window and process for the flow tests: every call the flows
// make lands, in order, in one list of events.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "launch_log.h"
#include "link_session.h"
#include "player_link.h"
#include "splash_view.h"
#include "update_decision.h"

namespace qol::test {

// Keeps only the low byte of each character. This is exact for ASCII texts such as the stage
// labels, but characters above 0xFF lose bits.
inline std::string Narrow(std::wstring_view wide) {
  std::string narrow;
  for (wchar_t c : wide)
    narrow.push_back(static_cast<char>(c));
  return narrow;
}

// Goes through unsigned char so that bytes 0x80 to 0xFF widen to the same value. For example,
// '\xE9' becomes 0xE9 instead of a sign-extended value.
inline std::wstring Widen(std::string_view narrow) {
  std::wstring wide;
  for (char c : narrow)
    wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return wide;
}

// How the player takes one request word.
struct Reply {
  // Answer hands back bytes; with no bytes it reads like a closed peer. PeerClosed makes Receive
  // return 0, and ReceiveError makes it return -1. SendFails makes Send return -1.
  // CloseWindowMeanwhile makes Receive fail as if the window had closed.
  enum Kind { Answer, PeerClosed, ReceiveError, SendFails, CloseWindowMeanwhile } kind = Answer;
  std::string bytes;  // the answer's bytes (Answer)
};

inline Reply Answers(std::string bytes) {
  Reply reply;
  reply.bytes = std::move(bytes);
  return reply;
}

inline Reply Does(Reply::Kind kind) {
  Reply reply;
  reply.kind = kind;
  return reply;
}

// What CheckPeer reports once foreignPeers is used up.
inline constexpr unsigned long kStartedPlayerId = 40;

class FakeLauncher : public PlayerLink, public LinkHost, public SplashView, public DecisionHost, public LaunchLog {
 public:
  // The script.
  bool createFails = false;
  // With 2, attempts 1 and 2 are refused and attempt 3 connects.
  int failedConnects = 0;  // attempts refused before one connects; -1: never
  // With 1, the first ServeWindowFor already returns false. The default -1 never matches, because
  // waits counts from 1.
  int closeOnWait = -1;    // the wait between attempts after which the window is closing
  // What CheckPeer finds for the first connections, in turn; after them the started player.
  std::vector<PeerCheck> foreignPeers;
  // Keyed by request word. An unscripted word is still sent when connected, but its Receive
  // behaves as PeerClosed.
  std::map<std::string, Reply> replies;
  bool userSaysYes = true;
  std::string installedVersion = "1.0.0.0";

  // What happened.
  std::vector<std::string> events;
  std::vector<std::string> logLines;  // every log text, line end included
  int connectAttempts = 0;
  int peerChecks = 0;
  int waits = 0;

  // The events without the log lines.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    for (const std::string& event : events)
      if (event.rfind("log ", 0) != 0) calls.push_back(event);
    return calls;
  }

  // PlayerLink
  bool Create() override {
    if (createFails) return false;
    m_open = true;
    return true;
  }
  bool Connect() override {
    ++connectAttempts;
    if (failedConnects < 0 || connectAttempts <= failedConnects) return false;
    m_connected = true;
    return true;
  }
  PeerCheck CheckPeer() override {
    ++peerChecks;
    // The nth check returns foreignPeers[n-1]. Later checks all return {true, kStartedPlayerId,
    // 0}.
    if (static_cast<std::size_t>(peerChecks) <= foreignPeers.size()) return foreignPeers[peerChecks - 1];
    return {true, kStartedPlayerId, 0};
  }
  void Drop() override {
    events.push_back("dropped");
    m_connected = false;
  }
  bool IsOpen() const override { return m_open; }
  // The word is recorded and remembered before the connection check, so a send on a dropped link
  // still shows in events, and Receive answers for it.
  int Send(std::string_view bytes) override {
    events.push_back("send " + std::string(bytes));
    m_request = std::string(bytes);
    if (!m_connected) return -1;
    const auto reply = replies.find(m_request);
    if (reply != replies.end() && reply->second.kind == Reply::SendFails) return -1;
    return static_cast<int>(bytes.size());
  }
  int Receive(char* buffer, int capacity) override {
    receiveCapacity = capacity;
    const auto found = replies.find(m_request);
    const Reply reply = found != replies.end() ? found->second : Does(Reply::PeerClosed);
    switch (reply.kind) {
      case Reply::Answer: {
        // The answer is cut to the capacity: 10 scripted bytes into a capacity of 4 give 4 bytes.
        const int count =
            static_cast<int>(reply.bytes.size()) < capacity ? static_cast<int>(reply.bytes.size()) : capacity;
        std::memcpy(buffer, reply.bytes.data(), static_cast<size_t>(count));
        return count;
      }
      case Reply::PeerClosed:
        return 0;
      case Reply::CloseWindowMeanwhile:
        // The window's close closes the socket under the waiting receive.
        events.push_back("window closed");
        m_closing = true;
        m_open = false;
        return -1;
      default:
        return -1;
    }
  }
  int receiveCapacity = 0;

  // LinkHost and SplashView
  void ShowNotice(const std::wstring& text) override { events.push_back("notice " + Narrow(text)); }
  void RequestClose() override { events.push_back("close"); }
  // Returns false from the wait on which closeOnWait is reached, and on every wait after it.
  bool ServeWindowFor(unsigned ms) override {
    lastWaitMs = ms;
    if (++waits == closeOnWait) m_closing = true;
    return !m_closing;
  }
  unsigned lastWaitMs = 0;
  bool IsClosing() const override { return m_closing; }
  void StartWatchdog() override { events.push_back("watchdog started"); }
  void RemoveSocketErrorMarker() override { events.push_back("marker removed"); }
  void AppendSocketErrorMarker() override { events.push_back("marker fail"); }
  void ShowNoticeFromWorker(const std::wstring& text) override { events.push_back("worker notice " + Narrow(text)); }
  void RequestCloseFromWorker() override { events.push_back("close sent"); }

  // SplashView
  void ShowStage(const wchar_t* text) override { events.push_back("stage " + Narrow(text)); }
  void SetPosition(int position) override { events.push_back("position " + std::to_string(position)); }
  bool AskYesNo(const char* question) override {
    events.push_back(std::string("ask ") + question);
    return userSaysYes;
  }
  void StopConnectTimer() override { events.push_back("connect timer stopped"); }
  void StartPlayerWait() override { events.push_back("player wait"); }
  // With readyWindowAtTick 3, calls 1 and 2 return false and call 3 returns true. With 0 the short
  // circuit skips counting, so the call never returns true.
  bool BringReadyPlayerForward() override { return readyWindowAtTick > 0 && ++m_ticks >= readyWindowAtTick; }
  int readyWindowAtTick = 0;  // 0: the window never shows
  void EndRun() override { events.push_back("end run"); }

  // DecisionHost
  std::string InstalledVersion() override { return installedVersion; }
  void StartUpdateProgress() override { events.push_back("progress started"); }
  void BackUpStagedVersions() override { events.push_back("backup"); }
  void MarkHandedOver() override { events.push_back("handed over mark"); }
  void HandOver() override { events.push_back("hand over"); }

  // LaunchLog
  void Write(const std::string& text) override {
    logLines.push_back(text);
    events.push_back("log " + text);
  }
  void WriteFromWorker(const std::string& text) override {
    logLines.push_back(text);
    events.push_back("log " + text);
  }

  // Compares whole lines, line end included.
  bool HasLogLine(const std::string& text) const {
    for (const std::string& line : logLines)
      if (line == text) return true;
    return false;
  }

 private:
  bool m_open = false;
  bool m_connected = false;
  bool m_closing = false;
  int m_ticks = 0;
  std::string m_request;
};

inline constexpr wchar_t kEmail[] = L"help@example.test";

// A link session and a decision over one fake.
struct Launcher {
  FakeLauncher fake;
  // fake is declared first, so it is built before link and decision, which take references to it.
  // link comes before decision, which uses it.
  LinkSession link{fake, fake, fake, Widen, kEmail};
  UpdateDecision decision{link, fake, fake, fake, kEmail};
};

}  // namespace qol::test
