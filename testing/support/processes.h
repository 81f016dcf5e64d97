// Processes started by tests: from a chosen path, waited for with a limit, killed.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/base/win_handle.h"

namespace qotest {

// A process a test started. Ending the object kills the process if it still
// runs, so a failing test leaves no program behind.
class TestProcess {
 public:
  TestProcess() = default;
  TestProcess(TestProcess&&) noexcept = default;
  TestProcess& operator=(TestProcess&& other) noexcept;
  TestProcess(const TestProcess&) = delete;
  TestProcess& operator=(const TestProcess&) = delete;
  ~TestProcess();

  // Starts exePath with the arguments (a command-line tail, quoted by the caller);
  // the working folder defaults to the exe's folder. Started() tells the outcome,
  // StartError() the GetLastError of a failed start.
  static TestProcess Start(const std::wstring& exePath, const std::wstring& arguments = L"",
                           const std::wstring& workingFolder = L"");

  bool Started() const { return m_process.Valid(); }
  DWORD StartError() const { return m_startError; }
  DWORD Id() const { return m_id; }
  HANDLE Handle() const { return m_process.Get(); }

  // True when the process has ended within the limit.
  bool WaitForExit(DWORD limitMs) const;
  // The exit code once the process has ended; nullopt while it runs.
  std::optional<DWORD> ExitCode() const;
  // Terminates it with the code and waits for the end; true when it has ended.
  bool Kill(UINT exitCode = 1);
  // Lets the process run on after this object ends.
  void Detach();

 private:
  qo::UniqueHandle m_process;
  DWORD m_id = 0;
  DWORD m_startError = 0;
};

// Folder of the running test program (the build's bin folder), no trailing backslash.
std::wstring ProgramFolder();

struct SleeperOptions {
  DWORD sleepMs = INFINITE;  // INFINITE: runs until killed or its window is closed
  DWORD exitCode = 0;        // code at the natural end (timer, window closed)
  std::wstring windowClass;  // non-empty: shows a top-level window of this class
  std::wstring windowTitle;
  COLORREF colour = RGB(0, 255, 0);  // the window's painted colour
};

// Copies the sleeper to exePath (e.g. "C:\\Program Files (x86)\\X\\MivoPlayer.exe")
// and starts it there.
TestProcess StartSleeperAt(const std::wstring& exePath, const SleeperOptions& options = {});

// True while a process with this id runs.
bool ProcessRunning(DWORD processId);

// Ids of running processes whose full image path contains the text.
std::vector<DWORD> ProcessIdsWithImagePath(const std::wstring& pathPart, bool ignoreCase = false);

// Puts the calling process into a job that ends every process in it when the
// caller ends; processes started later (and theirs) join it. False when the
// job could not be made.
bool EndStartedProcessesWithThisOne();

}  // namespace qotest
