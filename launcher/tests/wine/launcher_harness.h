// Runs qolauncher.exe under test: a scratch folder with the launcher and the test player (with
// its scenario), the started process, its splash window, its log and what the player saw.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "msgbox_press.h"
#include "test_support.h"

namespace qol::test {

inline constexpr wchar_t kBoxCaption[] = L"qolauncher";
inline constexpr wchar_t kSplashTitle[] = L"Quelto AI";

// The build's bin folder holds qolauncher.exe, MivoPlayer.exe and the helpers.
std::wstring BinPath(const wchar_t* file);

// A fresh folder for one test, holding the test player when `playerIni` is given.
std::wstring MakePlayerFolder(const std::wstring& name, const std::optional<std::string>& playerIni);

// The launchers in the bin folder: the program, and its test build whose socket monitor passes
// every 50 ms instead of every second.
inline constexpr wchar_t kLauncher[] = L"qolauncher.exe";
inline constexpr wchar_t kQuickWatchLauncher[] = L"quickwatch\\qolauncher.exe";

class LauncherRun {
 public:
  // Starts the launcher (bin\qolauncher.exe by default), copied into `workingFolder` beside the
  // player unless one is there already, with that folder as its current directory.
  static LauncherRun Start(const std::wstring& workingFolder, const wchar_t* launcher = kLauncher);
  // Starts <launcherFolder>\qolauncher.exe (copied there by Start before) with another current
  // directory; the player events are those of the player beside the launcher.
  static LauncherRun StartFrom(const std::wstring& launcherFolder, const std::wstring& currentDirectory);
  // MakePlayerFolder + Start.
  static LauncherRun WithPlayer(const std::wstring& name, const std::string& playerIni,
                                const wchar_t* launcher = kLauncher);

  qotest::TestProcess& Process() { return m_process; }
  const std::wstring& Folder() const { return m_folder; }
  // The splash dialog of this launcher, waiting up to WaitLimit(idleMs) (testing/support/wait.h);
  // null when the launcher ended first. A miss prints what was seen.
  HWND WaitForSplash(DWORD idleMs = 10000);
  // Exit code once ended within WaitLimit(idleMs); a miss prints what was seen.
  std::optional<DWORD> WaitForExitCode(DWORD idleMs);

  // The test player's event texts ("recv update", "sent required", ...), in order.
  std::vector<std::string> PlayerEvents() const;
  bool PlayerSaw(const std::string& event) const;

 private:
  qotest::TestProcess m_process;
  std::wstring m_folder;
};

// Today's launcher log as texts (no time prefix, no line ends).
std::vector<std::string> LauncherLog();
bool LogHas(const std::vector<std::string>& log, const std::string& text);
// The log without the lines the link's worker thread writes ("SockMonitor : ", "Socket is
// invalid ... "), which fall between the dialog's own lines at any moment.
std::vector<std::string> WithoutWorkerLines(std::vector<std::string> log);
int LogCount(const std::vector<std::string>& log, const std::string& prefix);
// Index of the first line starting with `prefix`, -1 when none.
int LogIndex(const std::vector<std::string>& log, const std::string& prefix);
// Waits up to WaitLimit(idleMs) until the log has a line starting with `prefix`; a miss tells
// what was seen.
::testing::AssertionResult WaitForLogLine(const std::string& prefix, DWORD idleMs);

// Waits up to WaitLimit(idleMs) for a box with the launcher's caption, presses the button until
// the box goes and returns its text; a miss prints what was seen.
std::optional<std::wstring> PressBox(msgbox::Button button, DWORD idleMs = 15000);
// True when no launcher box shows up within the time (a fixed time: nothing to wait for).
bool NoBoxWithin(DWORD ms);
// For failure messages: the boxes on the screen and the last lines of the launcher log.
std::string SeenState();

std::string ReadText(const std::string& path);

// Waits until nothing listens on the player's port 127.0.0.1:8124 (another test run on this
// machine may hold it; its player would answer our launcher). False when still taken.
bool WaitForFreePlayerPort(DWORD limitMs);

// The registry's installed version for the launcher (HKCU DisplayVersion).
void SetInstalledVersion(const wchar_t* version);

}  // namespace qol::test
