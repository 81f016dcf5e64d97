/*
 * Runs the launcher under test and gathers what it leaves behind. MakePlayerFolder builds a
 * scratch folder with the player and its scenario ini, and LauncherRun::Start copies the launcher
 * beside them and starts it there. A test then waits through WaitForSplash, WaitForExitCode,
 * PressBox or WaitForLogLine, and reads results from the player's testplayer.log (PlayerEvents) or
 * today's launcher log (LauncherLog and the Log* helpers). Every wait that misses prints or
 * returns SeenState: the visible dialogs and the last twelve log lines. WaitForFreePlayerPort
 * starts and cleans up Winsock itself, so callers need no setup.
 */
#include <winsock2.h>

#include "launcher_harness.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace qol::test {

std::wstring BinPath(const wchar_t* file) {
  // Only joins the folder and file name with a backslash; nothing checks that the file exists.
  return qotest::ProgramFolder() + L"\\" + file;
}

// Without `playerIni` the folder stays empty, so a launcher started there finds no player beside
// it.
std::wstring MakePlayerFolder(const std::wstring& name, const std::optional<std::string>& playerIni) {
  const std::wstring folder = qotest::MakeScratchFolder(name);
  if (playerIni) {
    qotest::CopyFileTo(BinPath(L"MivoPlayer.exe"), folder + L"\\MivoPlayer.exe");
    qotest::WriteWholeFile(folder + L"\\testplayer.ini", *playerIni);
  }
  return folder;
}

LauncherRun LauncherRun::Start(const std::wstring& workingFolder, const wchar_t* launcher) {
  // The launcher starts the player beside itself.
  const std::wstring copy = workingFolder + L"\\" + kLauncher;
  // A copy already in the folder is kept, so a second Start in the same folder reuses it. A failed
  // copy is only a non-fatal test failure, and the process is started anyway.
  if (!qotest::PathExists(copy) && !qotest::CopyFileTo(BinPath(launcher), copy))
    ADD_FAILURE() << "cannot copy the launcher to " << qotest::Narrow(copy);
  return StartFrom(workingFolder, workingFolder);
}

// m_folder is the launcher's folder, not `currentDirectory`, so PlayerEvents reads the
// testplayer.log beside the launcher.
LauncherRun LauncherRun::StartFrom(const std::wstring& launcherFolder, const std::wstring& currentDirectory) {
  LauncherRun run;
  run.m_folder = launcherFolder;
  run.m_process = qotest::TestProcess::Start(launcherFolder + L"\\" + kLauncher, L"", currentDirectory);
  return run;
}

LauncherRun LauncherRun::WithPlayer(const std::wstring& name, const std::string& playerIni, const wchar_t* launcher) {
  return Start(MakePlayerFolder(name, playerIni), launcher);
}

namespace {

struct SplashSearch {
  DWORD processId;
  HWND found;
};

// EnumWindows callback. Returning FALSE stops the enumeration at the first match. The title is
// read into 64 characters, so a match needs kSplashTitle to be shorter than that.
BOOL CALLBACK MatchSplash(HWND hwnd, LPARAM lp) {
  auto* search = reinterpret_cast<SplashSearch*>(lp);
  DWORD owner = 0;
  GetWindowThreadProcessId(hwnd, &owner);
  wchar_t title[64] = {};
  GetWindowTextW(hwnd, title, 64);
  if (owner == search->processId && wcscmp(title, kSplashTitle) == 0) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// Polls every 50 ms until the splash is found or the process has ended; WaitForExit(0) only
// checks, without blocking. `splash` keeps the result of the last poll.
HWND LauncherRun::WaitForSplash(DWORD idleMs) {
  HWND splash = nullptr;
  const bool ended = qotest::WaitUntil(
      [&] {
        SplashSearch search{m_process.Id(), nullptr};
        EnumWindows(MatchSplash, reinterpret_cast<LPARAM>(&search));
        splash = search.found;
        return splash != nullptr || m_process.WaitForExit(0);
      },
      idleMs, 50);
  // An idleMs of 0 is a silent probe: a miss prints nothing.
  if (splash == nullptr && idleMs > 0)
    std::printf("no splash within %lu ms (%s); %s\n", static_cast<unsigned long>(qotest::WaitLimit(idleMs)),
                ended ? "the launcher ended" : "still running", SeenState().c_str());
  return splash;
}

std::optional<DWORD> LauncherRun::WaitForExitCode(DWORD idleMs) {
  if (!m_process.WaitForExit(qotest::WaitLimit(idleMs))) {
    std::printf("the launcher still runs after %lu ms; %s\n", static_cast<unsigned long>(qotest::WaitLimit(idleMs)),
                SeenState().c_str());
    return std::nullopt;
  }
  return m_process.ExitCode();
}

// Reads the whole log again on each call. Each line is cut after its second space, so "412 90013
// recv update" gives "recv update". Lines with fewer than two spaces are skipped.
std::vector<std::string> LauncherRun::PlayerEvents() const {
  std::vector<std::string> events;
  const std::string text = ReadText(qotest::Narrow(m_folder + L"\\testplayer.log"));
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // A last line with no line end is still taken.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    // "<pid> <tick> <event>"
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second != std::string::npos) events.push_back(line.substr(second + 1));
    pos = end + 1;
  }
  return events;
}

bool LauncherRun::PlayerSaw(const std::string& event) const {
  for (const auto& e : PlayerEvents())
    if (e == event) return true;
  return false;
}

std::vector<std::string> LauncherLog() {
  const auto bytes = qotest::ReadTodayLog("Launcher");
  return bytes ? qotest::LogTexts(*bytes) : std::vector<std::string>{};
}

// Matches whole lines only, while LogCount and LogIndex match prefixes.
bool LogHas(const std::vector<std::string>& log, const std::string& text) {
  for (const auto& line : log)
    if (line == text) return true;
  return false;
}

std::vector<std::string> WithoutWorkerLines(std::vector<std::string> log) {
  std::erase_if(log, [](const std::string& line) {
    // rfind(x, 0) == 0 tests whether the line starts with x.
    return line.rfind("SockMonitor : ", 0) == 0 || line.rfind("Socket is invalid ... ", 0) == 0;
  });
  return log;
}

int LogCount(const std::vector<std::string>& log, const std::string& prefix) {
  int count = 0;
  for (const auto& line : log)
    if (line.rfind(prefix, 0) == 0) ++count;
  return count;
}

int LogIndex(const std::vector<std::string>& log, const std::string& prefix) {
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  return -1;
}

::testing::AssertionResult WaitForLogLine(const std::string& prefix, DWORD idleMs) {
  // Re-reads the whole log every 100 ms.
  if (qotest::WaitUntil([&] { return LogIndex(LauncherLog(), prefix) >= 0; }, idleMs, 100))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no log line \"" << prefix << "\" within " << qotest::WaitLimit(idleMs)
                                       << " ms; " << SeenState();
}

// With Button::None the box is only looked for, not pressed, so `closed` is checked only for real
// buttons.
std::optional<std::wstring> PressBox(msgbox::Button button, DWORD idleMs) {
  const msgbox::Found found = msgbox::WaitAndPress(kBoxCaption, button, qotest::WaitLimit(idleMs));
  if (!found.found) {
    std::printf("no launcher box within %lu ms; %s\n", static_cast<unsigned long>(qotest::WaitLimit(idleMs)),
                SeenState().c_str());
    return std::nullopt;
  }
  if (button != msgbox::Button::None && !found.closed)
    std::printf("the launcher box stayed after its button was pressed; %s\n", SeenState().c_str());
  return found.text;
}

namespace {

// "#32770" is the system dialog class, which message boxes use; only visible ones are listed.
BOOL CALLBACK CollectBox(HWND hwnd, LPARAM lp) {
  wchar_t cls[32] = {}, title[128] = {};
  GetClassNameW(hwnd, cls, 32);
  GetWindowTextW(hwnd, title, 128);
  if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(hwnd))
    *reinterpret_cast<std::string*>(lp) +=
        " [" + qotest::Narrow(title) + ": " + qotest::Narrow(msgbox::MessageText(hwnd)) + "]";
  return TRUE;
}

}  // namespace

std::string SeenState() {
  std::string seen = "boxes shown:";
  EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&seen));
  const std::vector<std::string> log = LauncherLog();
  seen += "; the launcher log's last lines:";
  // Starts 12 lines from the end, or at 0 for shorter logs: with 20 lines it starts at index 8.
  for (size_t i = log.size() > 12 ? log.size() - 12 : 0; i < log.size(); ++i)
    seen += "\n  " + log[i];
  return seen;
}

bool NoBoxWithin(DWORD ms) {
  return !msgbox::WaitAndPress(kBoxCaption, msgbox::Button::None, ms).found;
}

std::string ReadText(const std::string& path) {
  return qotest::ReadWholeFile(path).value_or(std::string());
}

namespace {

// A probe socket that cannot be created counts as free, so the wait ends at once instead of
// spinning.
bool PlayerPortFree() {
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (probe == INVALID_SOCKET) return true;
  // As the test player binds: leftover TIME_WAIT links of earlier runs do not count, a listener does.
  BOOL reuse = TRUE;
  setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(8124);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The probe is closed right away, so it never holds the port it tested.
  const bool free = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  closesocket(probe);
  return free;
}

}  // namespace

bool WaitForFreePlayerPort(DWORD limitMs) {
  WSADATA data;
  // Paired with WSACleanup below, so each call is self-contained.
  WSAStartup(MAKEWORD(2, 2), &data);
  const DWORD start = GetTickCount();
  bool free = PlayerPortFree();
  // The unsigned tick subtraction stays right across a GetTickCount wrap. The port is probed every
  // 500 ms, and a limitMs of 0 probes only once.
  while (!free && GetTickCount() - start < limitMs) {
    Sleep(500);
    free = PlayerPortFree();
  }
  WSACleanup();
  return free;
}

void SetInstalledVersion(const wchar_t* version) {
  // Writes DisplayVersion under qotest::kUserKey in HKCU.
  qotest::SetRegistryString(HKEY_CURRENT_USER, qotest::kUserKey, L"DisplayVersion", version);
}

}  // namespace qol::test
