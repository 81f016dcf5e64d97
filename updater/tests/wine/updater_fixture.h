// Staged trees, installed folders and updater runs for the updater's Wine tests. Everything
// lives at the fixed paths of the machine, reset before each test.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"

namespace qoutest {

inline const std::wstring kTemp = L"C:\\Windows\\Temp";
inline const std::wstring kX86 = L"C:\\Program Files (x86)\\Quelto Player";
inline const std::wstring kNative = L"C:\\Program Files\\Quelto Player";
inline const std::wstring kData = L"C:\\ProgramData\\Quelto Player";
inline const std::wstring kVersionsFile = L"C:\\Windows\\Temp\\mz_versions.txt";

// C:\Windows\Temp\<version>
std::wstring VersionFolder(const std::wstring& version);
// A staged file below the version folder, e.g. StageFile(L"1.1.3.3",
// L"Program Files\\Quelto Player\\bin\\a.dll", "bytes").
std::wstring StageFile(const std::wstring& version, const std::wstring& relative, std::string_view content);
// The versions file, written byte for byte (the caller gives the line ends); then what is staged
// for the version names among its lines is recorded, as the update client records its staging.
// Stage the files and deletion lists first; what is changed afterwards is not recorded.
void WriteVersionsFile(std::string_view bytes);
// The staging record's file and its digest below HKEY_LOCAL_MACHINE.
inline const std::wstring kStagingRecordFile = L"C:\\Windows\\Temp\\mz_staging_record.txt";
bool StagingRecordDigestExists();
// C:\Windows\Temp\mz_<version>_deletes.txt with these lines, each ended by CR LF.
std::wstring WriteDeletionList(const std::string& version, const std::vector<std::string>& lines);
// Writes a file with the content, creating its folders.
void PutFile(const std::wstring& path, std::string_view content);
std::optional<std::string> FileContent(const std::wstring& path);

// The stand-in launcher copied to <folder>\qolauncher.exe; its start record.
std::wstring InstallLauncherStandIn(const std::wstring& folder);
// The command line the stand-in recorded, waiting up to WaitLimit(limitMs) for it; nullopt when it never ran.
std::optional<std::wstring> LauncherStartRecord(const std::wstring& folder, DWORD limitMs);

// C:\Windows\Temp\Patchrun.exe, and the built updater copied there.
std::wstring UpdaterCopyPath();
bool CopyUpdaterToTemp();
// Patchrun.exe copied to C:\Windows\Temp and started there, as the launcher does.
qotest::TestProcess StartUpdater();
// The updater's dialog, waited for up to WaitLimit(limitMs).
HWND WaitForUpdaterWindow(DWORD limitMs);

struct UpdaterRun {
  std::optional<DWORD> exitCode;  // nullopt: did not end in time (then killed)
  std::string log;                // today's Updater log, raw bytes
};
// Starts the updater and waits for its end.
UpdaterRun RunUpdater(DWORD limitMs = 30000);
// Starts the updater while another program holds `path` open, sharing nothing (or `share`), as a
// running program or a scanner does; lets go once the run has ended.
UpdaterRun RunUpdaterWhileHeld(const std::wstring& path, DWORD limitMs = 60000, DWORD share = 0);
// The test build of the updater (no pauses, ends itself with exit code 77 at file-system step
// `stopAt`; 0: never), started from C:\Windows\Temp\Patchrun.exe like the real one.
UpdaterRun RunSteppedUpdater(int stopAt, DWORD limitMs = 30000);
inline constexpr DWORD kSteppedUpdaterStopped = 77;
// Same, with standard output and error of the updater (and what it starts) in a file.
UpdaterRun RunUpdaterCapturingOutput(std::string& output, DWORD limitMs = 30000);

// Files (not folders) anywhere below the folder, only those whose name ends in `nameEnd` when
// one is given (case as written).
int FilesBelow(const std::wstring& folder, std::wstring_view nameEnd = L"");

// Today's Updater log; "" when missing.
std::string UpdaterLog();
// Waits until the log holds the text (the updater writes it line by line).
bool WaitForLogText(const std::string& text, DWORD limitMs);

using qotest::UnixFolderLink;
// True when the texts appear in the log in this order (each after the end of the previous).
bool AppearInOrder(const std::string& log, const std::vector<std::string>& texts);
int CountOccurrences(const std::string& text, const std::string& part);

}  // namespace qoutest

#include <gtest/gtest.h>

namespace qoutest {

// Every test starts from clean fixed paths and leaves no program behind.
class UpdaterMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qotest::EndProductProcesses());
    ASSERT_TRUE(qotest::ResetStagingArea());
    ASSERT_TRUE(qotest::ResetProductFolders());
    ASSERT_TRUE(qotest::ResetRegistryKeys());
  }
  void TearDown() override {
    qotest::EndProductProcesses();
    qotest::ResetMachineState();
    for (const std::wstring& path : m_outsidePaths)
      qotest::RemoveTree(path);
  }
  // A file or tree outside the product folders that this test makes; removed afterwards.
  void RemoveAfterTest(const std::wstring& path) {
    qotest::RemoveTree(path);
    m_outsidePaths.push_back(path);
  }

 private:
  std::vector<std::wstring> m_outsidePaths;
};

}  // namespace qoutest
