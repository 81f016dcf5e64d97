#include <winsock2.h>

#include "launcher_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qol::test {

std::wstring BinPath(const wchar_t* file) {
  return qotest::ProgramFolder() + L"\\" + file;
}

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
  if (!qotest::PathExists(copy) && !qotest::CopyFileTo(BinPath(launcher), copy))
    ADD_FAILURE() << "cannot copy the launcher to " << qotest::Narrow(copy);
  return StartFrom(workingFolder, workingFolder);
}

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

HWND LauncherRun::WaitForSplash(DWORD limitMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    SplashSearch search{m_process.Id(), nullptr};
    EnumWindows(MatchSplash, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    if (GetTickCount() - start >= limitMs || m_process.WaitForExit(0)) return nullptr;
    Sleep(50);
  }
}

std::optional<DWORD> LauncherRun::WaitForExitCode(DWORD limitMs) {
  if (!m_process.WaitForExit(limitMs)) return std::nullopt;
  return m_process.ExitCode();
}

std::vector<std::string> LauncherRun::PlayerEvents() const {
  std::vector<std::string> events;
  const std::string text = ReadText(qotest::Narrow(m_folder + L"\\testplayer.log"));
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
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

bool LogHas(const std::vector<std::string>& log, const std::string& text) {
  for (const auto& line : log)
    if (line == text) return true;
  return false;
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

bool WaitForLogLine(const std::string& prefix, DWORD limitMs) {
  const DWORD start = GetTickCount();
  while (LogIndex(LauncherLog(), prefix) < 0) {
    if (GetTickCount() - start >= limitMs) return false;
    Sleep(100);
  }
  return true;
}

std::optional<std::wstring> PressBox(msgbox::Button button, DWORD limitMs) {
  const msgbox::Found found = msgbox::WaitAndPress(kBoxCaption, button, limitMs);
  if (!found.found) return std::nullopt;
  return found.text;
}

bool NoBoxWithin(DWORD ms) {
  return !msgbox::WaitAndPress(kBoxCaption, msgbox::Button::None, ms).found;
}

std::string ReadText(const std::string& path) {
  return qotest::ReadWholeFile(path).value_or(std::string());
}

namespace {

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
  const bool free = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  closesocket(probe);
  return free;
}

}  // namespace

bool WaitForFreePlayerPort(DWORD limitMs) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  const DWORD start = GetTickCount();
  bool free = PlayerPortFree();
  while (!free && GetTickCount() - start < limitMs) {
    Sleep(500);
    free = PlayerPortFree();
  }
  WSACleanup();
  return free;
}

void SetInstalledVersion(const wchar_t* version) {
  qotest::SetRegistryString(HKEY_CURRENT_USER, qotest::kUserKey, L"DisplayVersion", version);
}

}  // namespace qol::test
