/*
 * Helpers for the updater's Wine tests: they put staged files and deletion lists under
 * C:\Windows\Temp, write the versions file and record the staging, copy the built updater there,
 * start it and wait for its end, then read today's Updater log. A test stages its files and
 * deletion lists first and then calls WriteVersionsFile, because only what is staged at that
 * moment goes into the record. Each run helper ends in the same way: it waits up to a limit, kills
 * the updater on timeout, and returns the exit code with the log. The free functions at the end
 * search that log text in order or count matches.
 */
#include "updater_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/staging/staging_record.h"

namespace qoutest {

std::wstring UpdaterCopyPath() {
  return kTemp + L"\\Patchrun.exe";
}

// Copies over whatever Patchrun.exe is already in the temp folder; StartUpdater and the
// second-updater test both start the copy from there.
bool CopyUpdaterToTemp() {
  return qotest::CopyFileTo(qotest::ProgramFolder() + L"\\Patchrun.exe", UpdaterCopyPath());
}

namespace {

// Asks `done` until it says yes or WaitLimit(idleMs) has passed (testing/support/wait.h).
template <typename Done>
bool PollUntil(Done done, DWORD idleMs) {
  return qotest::WaitUntil(done, idleMs);
}

// The entries of a folder without "." and ".."; none when it cannot be listed.
std::vector<WIN32_FIND_DATAW> FolderEntries(const std::wstring& folder) {
  std::vector<WIN32_FIND_DATAW> entries;
  WIN32_FIND_DATAW entry;
  HANDLE first = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  // A folder that cannot be listed, for example a missing one, gives no entries, so FilesBelow
  // counts 0 for it.
  if (first == INVALID_HANDLE_VALUE) return entries;
  // The unique_ptr closes the find handle on every return path, including a throw from push_back.
  const std::unique_ptr<void, decltype(&FindClose)> find(first, &FindClose);
  do {
    const std::wstring_view name = entry.cFileName;
    // Without this skip, FilesBelow would recurse into the folder itself and its parent without
    // end.
    if (name != L"." && name != L"..") entries.push_back(entry);
  } while (FindNextFileW(find.get(), &entry));
  return entries;
}

// Waits for the updater's end (killed when it does not end in time) and reads its log.
UpdaterRun FinishRun(qotest::TestProcess& updater, DWORD limitMs) {
  UpdaterRun run;
  // A failed start is only reported; the run still goes on to read the log.
  if (!updater.Started()) ADD_FAILURE() << "the updater did not start, error " << updater.StartError();
  // exitCode stays nullopt on timeout; the updater is then killed so it does not outlive the test.
  if (updater.WaitForExit(qotest::WaitLimit(limitMs)))
    run.exitCode = updater.ExitCode();
  else
    updater.Kill();
  run.log = UpdaterLog();
  return run;
}

}  // namespace

std::wstring VersionFolder(const std::wstring& version) {
  return kTemp + L"\\" + version;
}

std::wstring StageFile(const std::wstring& version, const std::wstring& relative, std::string_view content) {
  const std::wstring path = VersionFolder(version) + L"\\" + relative;
  PutFile(path, content);
  return path;
}

void WriteVersionsFile(std::string_view bytes) {
  PutFile(kVersionsFile, bytes);
  // The version names among the lines, once each: what the update client can have staged.
  std::vector<std::string> versions;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string line(bytes.substr(start, end - start));
    // Dropping the CR makes CR LF and LF line ends give the same name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (qo::IsVersionName(line) && std::find(versions.begin(), versions.end(), line) == versions.end())
      versions.push_back(line);
    // This moves past the newline; after the last line start passes the size and the loop ends.
    start = end + 1;
  }
  // When no line is a version name, nothing is recorded and StagingRecordDigestExists stays false.
  if (!versions.empty()) {
    EXPECT_TRUE(qotest::RecordStaging(versions));
  }
}

bool StagingRecordDigestExists() {
  return qotest::ReadRegistryString(HKEY_LOCAL_MACHINE, qotest::kMachineKey, L"StagingRecord").has_value();
}

std::wstring WriteDeletionList(const std::string& version, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines)
    bytes += line + "\r\n";
  const std::wstring path = kTemp + L"\\mz_" + qotest::Widen(version) + L"_deletes.txt";
  PutFile(path, bytes);
  return path;
}

void PutFile(const std::wstring& path, std::string_view content) {
  if (!qotest::WriteWholeFile(path, content)) ADD_FAILURE() << "cannot write " << qotest::Narrow(path);
}

std::optional<std::string> FileContent(const std::wstring& path) {
  return qotest::ReadWholeFile(path);
}

std::wstring InstallLauncherStandIn(const std::wstring& folder) {
  const std::wstring target = folder + L"\\qolauncher.exe";
  if (!qotest::CopyFileTo(qotest::ProgramFolder() + L"\\updater_test_launcher.exe", target))
    ADD_FAILURE() << "cannot install the launcher stand-in";
  return target;
}

std::optional<std::wstring> LauncherStartRecord(const std::wstring& folder, DWORD limitMs) {
  const std::wstring record = folder + L"\\qolauncher.exe.started";
  std::optional<std::string> bytes;
  if (!PollUntil([&] { return (bytes = qotest::ReadWholeFile(record)).has_value(); }, limitMs)) return std::nullopt;
  // The record holds raw UTF-16 bytes: 10 bytes become 5 characters, and an odd last byte is
  // dropped.
  std::wstring commandLine(bytes->size() / sizeof(wchar_t), L'\0');
  memcpy(commandLine.data(), bytes->data(), commandLine.size() * sizeof(wchar_t));
  return commandLine;
}

qotest::TestProcess StartUpdater() {
  // A failed copy is reported, but the start is still tried.
  if (!CopyUpdaterToTemp()) ADD_FAILURE() << "cannot copy Patchrun.exe to the temp folder";
  return qotest::TestProcess::Start(UpdaterCopyPath());
}

HWND WaitForUpdaterWindow(DWORD limitMs) {
  return qotest::WaitForTopLevelWindow(L"#32770", L"QO Updater", limitMs);
}

UpdaterRun RunUpdater(DWORD limitMs) {
  qotest::TestProcess updater = StartUpdater();
  return FinishRun(updater, limitMs);
}

UpdaterRun RunUpdaterWhileHeld(const std::wstring& path, DWORD limitMs, DWORD share) {
  // The handle is opened before the run and closed by its destructor after RunUpdater returns, so
  // the hold spans the whole run; share 0 refuses every other open.
  const qotest::UniqueHandle holder(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_TRUE(holder.Valid()) << qotest::Narrow(path);
  return RunUpdater(limitMs);
}

UpdaterRun RunSteppedUpdater(int stopAt, DWORD limitMs) {
  if (!qotest::CopyFileTo(qotest::ProgramFolder() + L"\\Patchrun_steps.exe", UpdaterCopyPath())) {
    ADD_FAILURE() << "cannot copy Patchrun_steps.exe to the temp folder";
    return {};
  }
  // Inherited by the updater only: set around its start.
  SetEnvironmentVariableW(L"QO_STOP_AT_STEP", std::to_wstring(stopAt).c_str());
  qotest::TestProcess updater = qotest::TestProcess::Start(UpdaterCopyPath());
  SetEnvironmentVariableW(L"QO_STOP_AT_STEP", nullptr);
  return FinishRun(updater, limitMs);
}

UpdaterRun RunUpdaterCapturingOutput(std::string& output, DWORD limitMs) {
  UpdaterRun run;
  if (!CopyUpdaterToTemp()) {
    ADD_FAILURE() << "cannot copy Patchrun.exe to the temp folder";
    return run;
  }
  const std::wstring outputPath = qotest::MakeScratchFolder(L"updater_output") + L"\\output.txt";
  // bInheritHandle TRUE, together with bInheritHandles TRUE below, lets the child use this handle
  // as its standard output and error.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  qotest::UniqueHandle file(CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) {
    ADD_FAILURE() << "cannot create the output file";
    return run;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = file.Get();
  startup.hStdError = file.Get();
  // CreateProcessW may write to the command-line buffer, hence a std::wstring passed through
  // data().
  std::wstring commandLine = L"\"" + UpdaterCopyPath() + L"\"";
  PROCESS_INFORMATION created{};
  if (!CreateProcessW(UpdaterCopyPath().c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, kTemp.c_str(),
                      &startup, &created)) {
    ADD_FAILURE() << "cannot start Patchrun.exe, error " << GetLastError();
    return run;
  }
  qotest::UniqueHandle process(created.hProcess);
  qotest::UniqueHandle thread(created.hThread);
  // The parent's copy is closed once the child has its own, so only the updater and what it starts
  // keep writing.
  file.Reset();
  if (WaitForSingleObject(process.Get(), qotest::WaitLimit(limitMs)) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(process.Get(), &code);
    run.exitCode = code;
  } else {
    // On timeout the updater is ended with code 1 and exitCode stays nullopt; the short wait lets
    // it end before the log is read.
    TerminateProcess(process.Get(), 1);
    WaitForSingleObject(process.Get(), 5000);
  }
  run.log = UpdaterLog();
  // An output file that cannot be read gives "".
  output = qotest::ReadWholeFile(outputPath).value_or("");
  return run;
}

// An empty nameEnd matches every file, since a zero-length suffix always compares equal.
int FilesBelow(const std::wstring& folder, std::wstring_view nameEnd) {
  int count = 0;
  for (const WIN32_FIND_DATAW& entry : FolderEntries(folder)) {
    const std::wstring_view name = entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      count += FilesBelow(folder + L"\\" + entry.cFileName, nameEnd);
    else if (name.size() >= nameEnd.size() && name.substr(name.size() - nameEnd.size()) == nameEnd)
      ++count;
  }
  return count;
}

std::string UpdaterLog() {
  return qotest::ReadTodayLog("Updater").value_or("");
}

bool WaitForLogText(const std::string& text, DWORD limitMs) {
  return PollUntil([&] { return UpdaterLog().find(text) != std::string::npos; }, limitMs);
}

bool AppearInOrder(const std::string& log, const std::vector<std::string>& texts) {
  size_t from = 0;
  for (const std::string& text : texts) {
    const size_t at = log.find(text, from);
    if (at == std::string::npos) return false;
    // The next search starts after this match's end, so for log "ab" the texts {"ab", "b"} give
    // false.
    from = at + text.size();
  }
  return true;
}

int CountOccurrences(const std::string& text, const std::string& part) {
  int count = 0;
  // Matches do not overlap: "aaaa" holds "aa" twice, not three times.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

}  // namespace qoutest
