// Runs qolauncher.exe under test: a scratch folder with the launcher and the test player (with
// its scenario), the started process, its splash window, its log and what the player saw.
#pragma once

#include <windows.h>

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
  // The splash dialog of this launcher, waiting up to limitMs.
  HWND WaitForSplash(DWORD limitMs = 10000);
  // Exit code once ended within the limit.
  std::optional<DWORD> WaitForExitCode(DWORD limitMs);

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
int LogCount(const std::vector<std::string>& log, const std::string& prefix);
// Index of the first line starting with `prefix`, -1 when none.
int LogIndex(const std::vector<std::string>& log, const std::string& prefix);
// Waits until the log has a line starting with `prefix`.
bool WaitForLogLine(const std::string& prefix, DWORD limitMs);

// Waits for a box with the launcher's caption, presses the button and returns its text.
std::optional<std::wstring> PressBox(msgbox::Button button, DWORD limitMs = 15000);
// True when no launcher box shows up within the time.
bool NoBoxWithin(DWORD ms);

std::string ReadText(const std::string& path);

// Waits until nothing listens on the player's port 127.0.0.1:8124 (another test run on this
// machine may hold it; its player would answer our launcher). False when still taken.
bool WaitForFreePlayerPort(DWORD limitMs);

// The registry's installed version for the launcher (HKCU DisplayVersion).
void SetInstalledVersion(const wchar_t* version);

}  // namespace qol::test
