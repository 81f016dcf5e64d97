/*
 * Serves the launcher's TCP link for the test player. RunLinkServer waits out the scenario's
 * listen delay, starts Winsock, binds the player host and port, and accepts clients one after
 * another. Each client is served to the end on the same thread by ServeClient, which treats every
 * receive as one request word. It either answers that word from the scenario through AnswerWord
 * or, when a relay address is set, forwards it and passes back the reply through RelayWord. Socket
 * owns each handle, so a client's relay connection lives only as long as that client's session.
 */
#include "link_server.h"

#include "event_log.h"
#include "staging.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <fstream>
#include <iterator>
#include <string>

#include "common/base/player_interface.h"
#include "common/paths/staging_paths.h"

namespace testplayer {

namespace {

// Move-only owner of one socket handle. Reset closes the handle and is called by both the
// destructor and move assignment; a moved-from Socket holds INVALID_SOCKET and closes nothing.
class Socket {
 public:
  explicit Socket(SOCKET s = INVALID_SOCKET) : m_s(s) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  Socket(Socket&& o) noexcept : m_s(o.m_s) { o.m_s = INVALID_SOCKET; }
  // The self-check matters: without it, Reset would close the very handle that is about to be
  // kept.
  Socket& operator=(Socket&& o) noexcept {
    if (this != &o) {
      Reset();
      m_s = o.m_s;
      o.m_s = INVALID_SOCKET;
    }
    return *this;
  }
  ~Socket() { Reset(); }
  void Reset() {
    if (m_s != INVALID_SOCKET) closesocket(m_s);
    m_s = INVALID_SOCKET;
  }
  SOCKET Get() const { return m_s; }
  bool Valid() const { return m_s != INVALID_SOCKET; }

 private:
  SOCKET m_s;
};

// Returns an invalid Socket when creating, binding or listening fails. SO_REUSEADDR lets the bind
// go ahead even while the port is still in use.
Socket Listen() {
  Socket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!s.Valid()) return s;
  BOOL reuse = TRUE;
  setsockopt(s.Get(), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(qo::kPlayerPort));
  inet_pton(AF_INET, qo::kPlayerHost, &addr.sin_addr);
  if (bind(s.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s.Get(), 4) != 0) {
    LogEvent("listen failed " + std::to_string(WSAGetLastError()));
    s.Reset();
  }
  return s;
}

Socket ConnectTo(const std::string& hostPort) {
  const auto colon = hostPort.rfind(':');
  if (colon == std::string::npos) return Socket();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string host = hostPort.substr(0, colon), port = hostPort.substr(colon + 1);
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) return Socket();
  Socket s(socket(found->ai_family, found->ai_socktype, found->ai_protocol));
  if (s.Valid() && connect(s.Get(), found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0) s.Reset();
  freeaddrinfo(found);
  return s;
}

// Uses a single send with no retry, so a partial send counts as failure. Empty text succeeds
// without sending anything.
bool SendText(SOCKET s, const std::string& text) {
  return text.empty() || send(s, text.data(), static_cast<int>(text.size()), 0) == static_cast<int>(text.size());
}

// Forward the word to the relay address and hand back what comes back.
bool RelayWord(Socket& relay, const std::string& target, SOCKET client, const std::string& word) {
  // The relay link is opened on the first word and reused for the client's later words. Any
  // failure returns false, which ends the client session and, with it, this relay socket.
  if (!relay.Valid()) relay = ConnectTo(target);
  if (!relay.Valid() || !SendText(relay.Get(), word)) {
    LogEvent("relay failed for " + word);
    return false;
  }
  char buf[1024];
  // One receive of up to 1024 bytes is taken as the whole answer. Zero means the relay closed; a
  // negative result means it failed.
  const int n = recv(relay.Get(), buf, sizeof buf, 0);
  if (n <= 0) {
    LogEvent("relay closed on " + word);
    return false;
  }
  const std::string answer(buf, static_cast<std::size_t>(n));
  LogEvent("sent " + answer);
  return SendText(client, answer);
}

// True once a launcher log of the data folder holds `text`; false after `limitMs`. The second half
// of a split answer waits for the launcher to have taken the first: on a busy machine a fixed pause
// could let both halves arrive in one receive.
bool WaitForLauncherLogText(const std::string& text, DWORD limitMs) {
  // Polls every 50 ms. Each pass rereads, in full, every file matching Launcher*.txt in the log
  // folder, stopping at the first one that holds the text.
  const std::string folder = std::string(qo::kLogFolder) + "\\";
  const ULONGLONG end = GetTickCount64() + limitMs;
  for (;;) {
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA((folder + "Launcher*.txt").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      bool seen = false;
      do {
        std::ifstream log(folder + found.cFileName, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        seen = content.find(text) != std::string::npos;
      } while (!seen && FindNextFileA(find, &found));
      FindClose(find);
      if (seen) return true;
    }
    // The deadline is checked only after a scan, so even a limit of 0 gets one full look at the
    // logs.
    if (GetTickCount64() >= end) return false;
    Sleep(50);
  }
}

// Returns false when the link is to be closed.
bool AnswerWord(const Scenario& sc, SOCKET client, const std::string& word) {
  // A word the scenario does not list gets ForWord's fallback, whose answer is "unknown".
  const WordScenario& w = sc.ForWord(word);
  if (w.close) {
    LogEvent("closing on " + word);
    return false;
  }
  // Staging runs before the delay and before any answer, so the folders exist by the time the
  // launcher hears back.
  if (word == "doupdate") StageVersions(sc);
  if (w.delayMs > 0) Sleep(static_cast<DWORD>(w.delayMs));
  if (w.silent) {
    LogEvent("silent on " + word);
    return true;
  }
  // Splits only answers of two or more characters. For example, "latest" goes out as "lat", then
  // "est" once "[RX] lat" shows up in a launcher log or 100 s pass.
  if (w.split && w.answer.size() > 1) {
    const std::size_t half = w.answer.size() / 2;
    SendText(client, w.answer.substr(0, half));
    if (!WaitForLauncherLogText("[RX] " + w.answer.substr(0, half), 100000)) LogEvent("first half not logged");
    SendText(client, w.answer.substr(half));
  } else {
    SendText(client, w.answer);
  }
  // Logged as sent whether or not the sends succeeded.
  LogEvent("sent " + w.answer);
  return true;
}

void ServeClient(const Scenario& sc, SOCKET client) {
  Socket relay;
  char buf[1024];
  for (;;) {
    // One byte of buf is left unused. Each receive becomes one word, so two words that arrive
    // together are handled as a single word.
    const int n = recv(client, buf, sizeof buf - 1, 0);
    if (n <= 0) {
      LogEvent("link closed by launcher");
      return;
    }
    const std::string word(buf, static_cast<std::size_t>(n));
    LogEvent("recv " + word);
    const bool keep = sc.relay.empty() ? AnswerWord(sc, client, word) : RelayWord(relay, sc.relay, client, word);
    if (!keep) return;
  }
}

}  // namespace

// Returns at once when listening is off in the scenario. Clients are served strictly one at a
// time, and a failed accept ends the server for good.
void RunLinkServer(const Scenario& sc) {
  if (!sc.listen) return;
  if (sc.listenDelayMs > 0) Sleep(static_cast<DWORD>(sc.listenDelayMs));
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  Socket server = Listen();
  if (!server.Valid()) return;
  LogEvent("listening");
  for (;;) {
    Socket client(accept(server.Get(), nullptr, nullptr));
    if (!client.Valid()) return;
    LogEvent("accepted");
    ServeClient(sc, client.Get());
  }
}

}  // namespace testplayer
