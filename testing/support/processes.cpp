/*
 * Starts, waits for and kills processes for tests. TestProcess owns the process handle and kills a
 * process that still runs when the object is destroyed or assigned over. StartSleeperAt copies the
 * sleeper program to a chosen path and starts it with its options turned into command-line flags.
 * ProcessIdsWithImagePath walks a toolhelp snapshot and matches each process's full image path.
 * EndStartedProcessesWithThisOne puts the test program into a kill-on-close job, so that processes
 * it starts end with it.
 */
#include "processes.h"

#include <tlhelp32.h>

#include <cstdio>

#include "files.h"

namespace qotest {

TestProcess& TestProcess::operator=(TestProcess&& other) noexcept {
  if (this != &other) {
    // The process this object owned is killed before another is taken over, so move-assigning over
    // a live TestProcess leaves no program running.
    Kill();
    m_process = std::move(other.m_process);
    m_id = other.m_id;
    m_startError = other.m_startError;
  }
  return *this;
}

TestProcess::~TestProcess() {
  Kill();
}

TestProcess TestProcess::Start(const std::wstring& exePath, const std::wstring& arguments,
                               const std::wstring& workingFolder) {
  TestProcess started;
  // The program path is quoted because it is the command line's first token and may contain
  // spaces.
  std::wstring commandLine = L"\"" + exePath + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  std::wstring folder = workingFolder;
  if (folder.empty()) folder = exePath.substr(0, exePath.find_last_of(L"\\/"));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // Wine now and then refuses a start that succeeds when asked again; a missing file is final.
  constexpr int kAttempts = 3;
  // Up to three tries. A missing file or path returns at once; after the last failure the object
  // returned is not started and keeps the error.
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessW(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &startup, &info))
      break;
    started.m_startError = GetLastError();
    const bool missing = started.m_startError == ERROR_FILE_NOT_FOUND || started.m_startError == ERROR_PATH_NOT_FOUND;
    if (missing || attempt == kAttempts) return started;
    fwprintf(stderr, L"start of %ls failed (error %lu), trying again\n", exePath.c_str(), started.m_startError);
  }
  // Clears the error an earlier failed try left, so a started process reports 0.
  started.m_startError = 0;
  // The thread handle is owned here only so that it is closed on return.
  const qo::UniqueHandle thread(info.hThread);  // not needed
  started.m_process.Reset(info.hProcess);
  started.m_id = info.dwProcessId;
  return started;
}

// An object that was not started gives false without waiting; a timeout or a failed wait also
// gives false.
bool TestProcess::WaitForExit(DWORD limitMs) const {
  return Started() && WaitForSingleObject(m_process.Get(), limitMs) == WAIT_OBJECT_0;
}

std::optional<DWORD> TestProcess::ExitCode() const {
  // A zero-length wait comes first, so a running process gives nullopt rather than the exit code
  // of a process still running.
  if (!WaitForExit(0)) return std::nullopt;
  DWORD code = 0;
  if (!GetExitCodeProcess(m_process.Get(), &code)) return std::nullopt;
  return code;
}

// Not started or already ended counts as ended; otherwise the process is terminated and waited for
// up to 10 seconds.
bool TestProcess::Kill(UINT exitCode) {
  if (!Started()) return true;
  if (WaitForExit(0)) return true;
  TerminateProcess(m_process.Get(), exitCode);
  return WaitForExit(10000);
}

void TestProcess::Detach() {
  // Releasing the handle makes Started() false, so the destructor's Kill does nothing.
  m_process.Reset();
  m_id = 0;
}

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring full(path, length);
  return full.substr(0, full.find_last_of(L"\\/"));
}

namespace {

// qo_sleeper.exe, next to the test programs.
std::wstring SleeperPath() {
  return ProgramFolder() + L"\\qo_sleeper.exe";
}

std::wstring SleeperArguments(const SleeperOptions& options) {
  std::wstring arguments = L"--exit-code=" + std::to_wstring(options.exitCode);
  // INFINITE leaves out --sleep-ms. Class and title are quoted because they may contain spaces.
  if (options.sleepMs != INFINITE) arguments += L" --sleep-ms=" + std::to_wstring(options.sleepMs);
  if (!options.windowClass.empty()) arguments += L" \"--window-class=" + options.windowClass + L"\"";
  if (!options.windowTitle.empty()) arguments += L" \"--window-title=" + options.windowTitle + L"\"";
  if (!options.windowClass.empty() || !options.windowTitle.empty()) {
    wchar_t colour[16];
    // The colour goes as RRGGBB hex, RGB(255, 0, 122) giving "FF007A", and only when a window is
    // asked for.
    swprintf(colour, 16, L"%02X%02X%02X", GetRValue(options.colour), GetGValue(options.colour),
             GetBValue(options.colour));
    arguments += L" --colour=" + std::wstring(colour);
  }
  return arguments;
}

std::wstring ProcessImagePath(DWORD processId) {
  qo::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  // A process that cannot be opened, or whose name cannot be read, gives an empty path, which no
  // non-empty search text matches.
  if (!process.Valid()) return {};
  wchar_t path[MAX_PATH * 2];
  DWORD length = MAX_PATH * 2;
  if (!QueryFullProcessImageNameW(process.Get(), 0, path, &length)) return {};
  return std::wstring(path, length);
}

std::wstring Lowered(std::wstring text) {
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

}  // namespace

TestProcess StartSleeperAt(const std::wstring& exePath, const SleeperOptions& options) {
  // When the copy fails, the object returned is not started and its StartError is 0.
  if (!CopyFileTo(SleeperPath(), exePath)) {
    TestProcess notStarted;
    return notStarted;
  }
  return TestProcess::Start(exePath, SleeperArguments(options));
}

bool ProcessRunning(DWORD processId) {
  qo::UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
  // A zero-length wait that times out means the process still runs; a process that cannot be
  // opened counts as not running.
  return process.Valid() && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

std::vector<DWORD> ProcessIdsWithImagePath(const std::wstring& pathPart, bool ignoreCase) {
  // With ignoreCase, the search text and each image path are lowered the same way before find.
  const std::wstring wanted = ignoreCase ? Lowered(pathPart) : pathPart;
  std::vector<DWORD> ids;
  qo::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.Valid()) return ids;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
    std::wstring image = ProcessImagePath(entry.th32ProcessID);
    if (ignoreCase) image = Lowered(image);
    if (image.find(wanted) != std::wstring::npos) {
      ids.push_back(entry.th32ProcessID);
    }
  }
  return ids;
}

bool EndStartedProcessesWithThisOne() {
  // Left open on purpose: the system closes it when this process ends, and that close is what
  // ends the job's processes.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return false;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  // Only the current process is assigned; processes it creates later join the job as well.
  return SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) &&
         AssignProcessToJobObject(job, GetCurrentProcess());
}

}  // namespace qotest
