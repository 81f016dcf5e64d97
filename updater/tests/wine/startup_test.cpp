// Start-up, progress, end and relaunch of Patchrun.exe.
#include "updater_fixture.h"

#include <commctrl.h>

namespace qoutest {
namespace {

using StartupTest = UpdaterMachineTest;

const std::wstring kStagedData = L"ProgramData\\Quelto Player\\";
const std::wstring kLauncherCommandLine = L"\"C:\\Program Files (x86)\\Quelto Player\\qolauncher.exe\"";
constexpr int kProgressControlId = 1003;

bool IsHidden(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

TEST_F(StartupTest, ThreeStagedFilesTickFromPositionOneToTheEnd) {
  InstallLauncherStandIn(kX86);
  const std::wstring runtime = kData + L"\\runtime";
  ASSERT_TRUE(qotest::CreateFolders(runtime));
  ASSERT_TRUE(SetFileAttributesW(runtime.c_str(), FILE_ATTRIBUTE_HIDDEN));
  for (const wchar_t* name : {L"a.bin", L"b.bin", L"c.bin"})
    StageFile(L"1.1.3.3", kStagedData + name, "x");
  WriteVersionsFile("1.1.3.3\r\n");

  qotest::TestProcess updater = StartUpdater();
  ASSERT_TRUE(WaitForLogText(" Number of files : 3 ", 15000));
  // Shown while the versions are applied, hidden again afterwards.
  EXPECT_FALSE(IsHidden(runtime));
  HWND dialog = WaitForUpdaterWindow(2000);
  ASSERT_NE(dialog, nullptr);
  HWND bar = GetDlgItem(dialog, kProgressControlId);
  DWORD_PTR position = 0;
  DWORD_PTR upper = 0;
  // Before the apply timer the dialog answers at once; during the apply it is busy.
  ASSERT_NE(SendMessageTimeoutW(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 300, &position), 0);
  ASSERT_NE(SendMessageTimeoutW(bar, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, 300, &upper), 0);
  EXPECT_EQ(position, 1u);
  EXPECT_EQ(upper, 3u);
  ASSERT_TRUE(updater.WaitForExit(qotest::WaitLimit(20000)));
  EXPECT_EQ(updater.ExitCode(), 0u);
  EXPECT_TRUE(IsHidden(runtime));

  const std::string log = UpdaterLog();
  EXPECT_TRUE(AppearInOrder(log, {"ProgressBar : 0/3", "[Updater] DataDir(", "  -- progdata -f(1/3) (",
                                  "  -- progdata -f(2/3) (", "  -- progdata -f(3/3) (", "ProgressBar : 3/3"}))
      << log;
  EXPECT_EQ(CountOccurrences(log, "ProgressBar : 3/3"), 1);
  // The entries have no line end of their own: the last one ends the file.
  EXPECT_EQ(log.substr(log.size() - 17), "ProgressBar : 3/3");
  EXPECT_EQ(LauncherStartRecord(kX86, 5000), kLauncherCommandLine);
}

// With nothing staged the launcher is still restarted; a versions file that lists versions with
// nothing left (a run killed after its last file leaves one, with or without its record) is
// settled all the same.
TEST_F(StartupTest, NothingStagedStillRestartsTheLauncher) {
  const struct {
    const char* name;
    const char* versionsFile;  // nullptr: none
    bool recorded;
  } cases[] = {{"no versions file", nullptr, false},
               {"a listed version, its record gone", "1.1.3.3\r\n", false},
               {"a listed version, still recorded", "1.1.3.3\r\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qotest::ResetMachineState());
    InstallLauncherStandIn(kX86);
    if (c.versionsFile != nullptr) {
      ASSERT_TRUE(qotest::CreateFolders(VersionFolder(L"1.1.3.3")));
      if (c.recorded)
        WriteVersionsFile(c.versionsFile);
      else
        ASSERT_TRUE(qotest::WriteWholeFile(kVersionsFile, c.versionsFile));
    }
    ASSERT_TRUE(qotest::PutResumeCount(1));

    const UpdaterRun run = RunUpdater();

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(LauncherStartRecord(kX86, 5000), kLauncherCommandLine);
    EXPECT_NE(run.log.find("ProgressBar : 0/0"), std::string::npos) << run.log;
    // Counted only when there is a versions file to read.
    EXPECT_EQ(run.log.find(" Number of files : 0 ") != std::string::npos, c.versionsFile != nullptr);
    EXPECT_FALSE(qotest::PathExists(kVersionsFile)) << run.log;
    EXPECT_FALSE(StagingRecordDigestExists());
    // The count of an update goes with it; without a versions file nothing was settled.
    EXPECT_EQ(qotest::ResumeCount().has_value(), c.versionsFile == nullptr);
  }
}

TEST_F(StartupTest, FilesOutsideTheStagedTreesDoNotKeepItOpen) {
  InstallLauncherStandIn(kX86);
  const std::wstring extra = StageFile(L"1.1.3.3", L"extra.txt", "extra");
  StageFile(L"1.1.3.3", kStagedData + L"a.bin", "a");
  WriteVersionsFile("1.1.3.3\r\n");

  const UpdaterRun run = RunUpdater(20000);

  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(FileContent(extra), "extra");
  EXPECT_EQ(FileContent(kData + L"\\a.bin"), "a");
  EXPECT_TRUE(
      AppearInOrder(run.log, {" Number of files : 2 ", "ProgressBar : 0/2", "[Updater] DataDir(", "ProgressBar : 1/2"}))
      << run.log;
  EXPECT_EQ(LauncherStartRecord(kX86, 5000), kLauncherCommandLine);
}

// The versions file is counted, then locked against reading (it may still be deleted) until the
// run ends. The run's exit code.
std::optional<DWORD> RunWithTheVersionsFileLockedAfterCounting() {
  qotest::TestProcess updater = StartUpdater();
  EXPECT_TRUE(WaitForLogText(" Number of files : 1 ", 15000));
  qotest::UniqueHandle lock(
      CreateFileW(kVersionsFile.c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_TRUE(lock.Valid());
  if (!updater.WaitForExit(qotest::WaitLimit(20000))) return std::nullopt;
  return updater.ExitCode();
}

TEST_F(StartupTest, AnUnreadableVersionsFileDoesNotStopWhatTheRecordVouchesFor) {
  InstallLauncherStandIn(kX86);
  const std::wstring staged = StageFile(L"1.1.3.3", kStagedData + L"a.bin", "a");
  WriteVersionsFile("1.1.3.3\r\n");

  // The trusted record names the version: it is installed and settled all the same.
  EXPECT_EQ(RunWithTheVersionsFileLockedAfterCounting(), 0u);
  EXPECT_EQ(FileContent(kData + L"\\a.bin"), "a");
  EXPECT_FALSE(qotest::PathExists(staged));
  EXPECT_FALSE(qotest::PathExists(kVersionsFile));
  EXPECT_FALSE(StagingRecordDigestExists());
  const std::string log = UpdaterLog();
  EXPECT_EQ(
      CountOccurrences(log, "[Updater] versions file cannot be read (32), the staging record's versions applied\r"), 1)
      << log;
  EXPECT_EQ(LauncherStartRecord(kX86, 5000), kLauncherCommandLine);
}

TEST_F(StartupTest, AnUnreadableVersionsFileWithoutATrustedRecordIsKeptForTheNextRun) {
  InstallLauncherStandIn(kX86);
  const std::wstring staged = StageFile(L"1.1.3.3", kStagedData + L"a.bin", "a");
  PutFile(kVersionsFile, "1.1.3.3\r\n");

  // The only list of what is staged: not deleted unread.
  EXPECT_EQ(RunWithTheVersionsFileLockedAfterCounting(), 0u);
  EXPECT_TRUE(qotest::PathExists(kVersionsFile));
  EXPECT_EQ(FileContent(staged), "a");
  const std::string log = UpdaterLog();
  EXPECT_EQ(CountOccurrences(log, "[Updater] versions file cannot be read (32), kept for a later run\r"), 1) << log;
}

TEST_F(StartupTest, FailedProcessCreationFallsBackToTheCommandInterpreter) {
  PutFile(kX86 + L"\\qolauncher.exe", "not a program");
  StageFile(L"1.1.3.3", kStagedData + L"a.bin", "a");
  WriteVersionsFile("1.1.3.3\r\n");

  std::string output;
  const UpdaterRun run = RunUpdaterCapturingOutput(output);

  EXPECT_EQ(run.exitCode, 0u);
  // Not an executable: the system refuses it (bad format), and the command interpreter is
  // then asked to run the quoted path (it refuses too, naming it).
  EXPECT_NE(run.log.find("Create Process failed ... code(193)\r"), std::string::npos) << run.log;
  EXPECT_TRUE(AppearInOrder(output, {" del_version: [1.1.3.3]\r", "CreateProcess failed (193).\r\n",
                                     "\"C:\\Program Files (x86)\\Quelto Player\\qolauncher.exe\""}))
      << output;
}

// A second updater ends at once while the first one's name exists, before doing anything.
TEST_F(StartupTest, SecondUpdaterEndsAtOnce) {
  StageFile(L"1.1.3.3", kStagedData + L"a.bin", "a");
  WriteVersionsFile("1.1.3.3\r\n");
  ASSERT_TRUE(CopyUpdaterToTemp());
  qotest::UniqueHandle first(CreateMutexW(nullptr, TRUE, L"QOUpdater"));
  ASSERT_TRUE(first.Valid());

  qotest::TestProcess second = qotest::TestProcess::Start(UpdaterCopyPath());
  ASSERT_TRUE(second.Started());
  ASSERT_TRUE(second.WaitForExit(qotest::WaitLimit(30000)));
  EXPECT_EQ(second.ExitCode(), 0u);
  // No banner, no kills, no window of its own, nothing applied.
  EXPECT_EQ(CountOccurrences(UpdaterLog(), "========== Start QOUpdater"), 0);
  EXPECT_FALSE(qotest::PathExists(kData + L"\\a.bin"));
}

// Clicks OK of the updater's message box with this text; false when none came in time.
bool ConfirmMessageBox(const std::wstring& text, DWORD limitMs) {
  HWND box = qotest::WaitForTopLevelWindow(L"#32770", L"Patchrun", limitMs);
  if (box == nullptr) return false;
  wchar_t shown[128] = {};
  GetDlgItemTextW(box, 0xFFFF, shown, 128);
  EXPECT_EQ(std::wstring(shown), text);
  SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  return true;
}

TEST_F(StartupTest, VisiblePlayerWindowStopsTheUpdate) {
  for (const wchar_t* title : {L"Quelto Player", L"MainWindow"}) {
    SCOPED_TRACE(qotest::Narrow(title));
    ASSERT_TRUE(qotest::ResetMachineState());
    InstallLauncherStandIn(kX86);
    const std::wstring staged = StageFile(L"1.1.3.3", kStagedData + L"a.bin", "a");
    WriteVersionsFile("1.1.3.3\r\n");
    qotest::SleeperOptions window;
    window.windowClass = L"Qt643QWindowIcon";
    window.windowTitle = title;
    qotest::TestProcess player = qotest::StartSleeperAt(kTemp + L"\\qo_player_window.exe", window);
    ASSERT_TRUE(player.Started());
    ASSERT_NE(qotest::WaitForTopLevelWindow(L"Qt643QWindowIcon", title, 5000), nullptr);

    qotest::TestProcess updater = StartUpdater();
    EXPECT_TRUE(ConfirmMessageBox(L"Quelto Player already running", 15000));
    ASSERT_TRUE(updater.WaitForExit(qotest::WaitLimit(10000)));

    EXPECT_EQ(updater.ExitCode(), 0u);
    EXPECT_EQ(FileContent(staged), "a");
    EXPECT_TRUE(qotest::PathExists(kVersionsFile));
    EXPECT_EQ(CountOccurrences(UpdaterLog(), "[Updater]"), 0);
    EXPECT_FALSE(LauncherStartRecord(kX86, 1000).has_value());
    player.Kill();
  }
}

TEST_F(StartupTest, AltF4BeforeTheApplyStopsEverything) {
  InstallLauncherStandIn(kX86);
  const std::wstring staged = StageFile(L"1.1.3.3", kStagedData + L"a.bin", "a");
  WriteVersionsFile("1.1.3.3\r\n");

  qotest::TestProcess updater = StartUpdater();
  HWND dialog = WaitForUpdaterWindow(15000);
  ASSERT_NE(dialog, nullptr);
  // Alt+F4 as the keyboard delivers it: a system key-down with the Alt bit.
  PostMessageW(dialog, WM_SYSKEYDOWN, VK_F4, (1 << 29) | 0x003E0001);
  // A player started after the start-up kills: the close must kill it again.
  qotest::TestProcess player = qotest::StartSleeperAt(kX86 + L"\\MivoPlayer.exe");
  ASSERT_TRUE(player.Started());
  ASSERT_TRUE(updater.WaitForExit(qotest::WaitLimit(15000)));

  EXPECT_EQ(updater.ExitCode(), 0u);
  EXPECT_TRUE(player.WaitForExit(qotest::WaitLimit(2000)));
  EXPECT_EQ(player.ExitCode(), 9u);
  EXPECT_EQ(FileContent(staged), "a");
  EXPECT_TRUE(qotest::PathExists(kVersionsFile));
  const std::string log = UpdaterLog();
  EXPECT_EQ(CountOccurrences(log, "[Updater]"), 0) << log;
  EXPECT_NE(log.find("Process(MivoPlayer.exe) Terminated"), std::string::npos) << log;
  EXPECT_FALSE(LauncherStartRecord(kX86, 1000).has_value());
}

}  // namespace
}  // namespace qoutest
