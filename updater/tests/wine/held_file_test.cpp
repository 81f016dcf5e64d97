// Installed files another program holds open while the updater runs.
#include "updater_fixture.h"

namespace qoutest {
namespace {

using HeldFileTest = UpdaterMachineTest;

const std::wstring kProgramTree = L"Program Files\\Quelto Player\\";
const std::wstring kDataTree = L"ProgramData\\Quelto Player\\";

// Opened without sharing, as a running program holds its files.
qotest::UniqueHandle Hold(const std::wstring& path) {
  return qotest::UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

TEST_F(HeldFileTest, HeldFilesStayStagedAndListedUntilTheHolderLetsGo) {
  InstallLauncherStandIn(kX86);
  const struct {
    std::wstring installed;
    std::wstring staged;  // below the version folder
    const char* newContent;
  } files[] = {
      {kX86 + L"\\held.exe", kProgramTree + L"held.exe", "new held"},
      {kData + L"\\held.dat", kDataTree + L"held.dat", "new dat"},
      {kData + L"\\tools\\held.exe", kDataTree + L"tools\\held.exe", "new tool"},
  };
  std::vector<qotest::UniqueHandle> holders;
  for (const auto& f : files) {
    PutFile(f.installed, "old");
    StageFile(L"1.1.3.3", f.staged, f.newContent);
  }
  PutFile(kData + L"\\free.dat", "old");
  StageFile(L"1.1.3.3", kDataTree + L"free.dat", "free");
  WriteVersionsFile("1.1.3.3\r\n");
  ASSERT_TRUE(qotest::PutResumeCount(2));
  for (const auto& f : files) {
    holders.push_back(Hold(f.installed));
    ASSERT_TRUE(holders.back().Valid());
  }

  const UpdaterRun held = RunUpdater(60000);
  // free.dat went in place: the count of resumes in a row without progress starts again.
  EXPECT_EQ(qotest::ResumeCount(), 0u);
  // A run that puts nothing in place leaves the count of resumes without progress as it was.
  ASSERT_TRUE(qotest::PutResumeCount(2));
  const UpdaterRun stillHeld = RunUpdater(60000);
  EXPECT_EQ(stillHeld.exitCode, 0u);
  EXPECT_EQ(qotest::ResumeCount(), 2u);
  EXPECT_EQ(FileContent(kVersionsFile), "1.1.3.3\r\n");
  holders.clear();

  EXPECT_EQ(held.exitCode, 0u);
  EXPECT_EQ(FileContent(kData + L"\\free.dat"), "free");
  for (const auto& f : files) {
    EXPECT_EQ(FileContent(f.installed), "old") << qotest::Narrow(f.installed);
    EXPECT_EQ(FileContent(VersionFolder(L"1.1.3.3") + L"\\" + f.staged), f.newContent) << qotest::Narrow(f.staged);
    EXPECT_FALSE(qotest::PathExists(f.installed + L".tmp")) << qotest::Narrow(f.installed);
  }
  // Listed again for the next run.
  EXPECT_EQ(FileContent(kVersionsFile), "1.1.3.3\r\n");
  EXPECT_NE(held.log.find("   --- file is in use, retrying (5)\r"), std::string::npos) << held.log;
  EXPECT_EQ(CountOccurrences(held.log, "   -- old file is remove FAIL(5)\r"), 3) << held.log;
  EXPECT_EQ(CountOccurrences(held.log, "   --- file is replace FAIL (5)\r"), 3) << held.log;
  EXPECT_EQ(CountOccurrences(held.log, "TEMP(C:\\ProgramData"), 0) << held.log;
  EXPECT_EQ(CountOccurrences(held.log, "[Updater] version(1.1.3.3) keeps staged files, left in the versions file\r"), 1)
      << held.log;
  EXPECT_TRUE(LauncherStartRecord(kX86, 5000).has_value());
  // The launcher it started must not hand the leftovers straight back.
  EXPECT_TRUE(qotest::UpdaterRelaunchMarked());

  const UpdaterRun released = RunUpdater();

  EXPECT_EQ(released.exitCode, 0u);
  for (const auto& f : files) {
    EXPECT_EQ(FileContent(f.installed), f.newContent) << qotest::Narrow(f.installed);
    EXPECT_FALSE(qotest::PathExists(f.installed + L".tmp")) << qotest::Narrow(f.installed);
  }
  EXPECT_EQ(FilesBelow(VersionFolder(L"1.1.3.3")), 0);
  EXPECT_FALSE(qotest::PathExists(kVersionsFile));
  EXPECT_FALSE(qotest::ResumeCount().has_value());
}

// A scanner holds the first version's staged copy while the second version installs the same file
// or retires it: the first copy is obsolete, and no later run installs it over the newer state.
TEST_F(HeldFileTest, AHeldOlderStagedCopyNeverComesBackOverTheNewerState) {
  const struct {
    const char* name;
    const char* later;  // the second version's x.dat; nullptr: its list retires x.dat
  } cases[] = {{"the later version installs the file", "v2"}, {"the later version retires the file", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qotest::ResetMachineState());
    InstallLauncherStandIn(kX86);
    PutFile(kData + L"\\x.dat", "old");
    const std::wstring older = StageFile(L"1.1.3.3", kDataTree + L"x.dat", "v1");
    StageFile(L"1.1.3.3", kDataTree + L"only1.dat", "only in v1");
    StageFile(L"1.1.3.4", kDataTree + L"only2.dat", "only in v2");
    if (c.later != nullptr)
      StageFile(L"1.1.3.4", kDataTree + L"x.dat", c.later);
    else
      WriteDeletionList("1.1.3.4", {"ProgramData/Quelto Player/x.dat"});
    WriteVersionsFile("1.1.3.3\r\n1.1.3.4\r\n");
    qotest::UniqueHandle scanner = Hold(older);
    ASSERT_TRUE(scanner.Valid());

    const UpdaterRun held = RunUpdater(60000);
    scanner.Reset();

    EXPECT_EQ(held.exitCode, 0u);
    EXPECT_EQ(FileContent(kData + L"\\x.dat"), c.later ? std::optional<std::string>(c.later) : std::nullopt);
    EXPECT_EQ(FileContent(kData + L"\\only1.dat"), "only in v1");
    EXPECT_TRUE(qotest::PathExists(older));

    const UpdaterRun released = RunUpdater();

    EXPECT_EQ(released.exitCode, 0u);
    EXPECT_EQ(FileContent(kData + L"\\x.dat"), c.later ? std::optional<std::string>(c.later) : std::nullopt)
        << released.log;
    EXPECT_FALSE(qotest::PathExists(older));
    EXPECT_FALSE(qotest::PathExists(kVersionsFile));
    EXPECT_FALSE(StagingRecordDigestExists());
  }
}

TEST_F(HeldFileTest, DataTreeExecutableWaitsUnderItsOwnNameAndArrivesOnceReleased) {
  const std::wstring installed = kData + L"\\tools\\held.exe";
  PutFile(installed, "old");
  StageFile(L"1.1.3.3", kDataTree + L"tools\\held.exe", "new");
  WriteVersionsFile("1.1.3.3\r\n");
  qotest::UniqueHandle holder = Hold(installed);
  ASSERT_TRUE(holder.Valid());

  qotest::TestProcess updater = StartUpdater();
  ASSERT_TRUE(WaitForLogText("   --- file is in use, retrying (5)\r", 30000)) << UpdaterLog();
  // While it waits, the staged file is still staged: only a copy waits beside the installed one.
  EXPECT_EQ(FileContent(VersionFolder(L"1.1.3.3") + L"\\" + kDataTree + L"tools\\held.exe"), "new");
  holder.Reset();
  ASSERT_TRUE(updater.WaitForExit(qotest::WaitLimit(30000)));

  EXPECT_EQ(updater.ExitCode(), 0u);
  EXPECT_EQ(FileContent(installed), "new");
  EXPECT_FALSE(qotest::PathExists(installed + L".tmp"));
  EXPECT_FALSE(qotest::PathExists(kVersionsFile));
  const std::string log = UpdaterLog();
  EXPECT_TRUE(AppearInOrder(
      log, {"   --- file is in use, retrying (5)\r", "   -- old file is removed\r", "   --- file is replaced\r"}))
      << log;
  EXPECT_EQ(CountOccurrences(log, "TEMP("), 0) << log;
  EXPECT_EQ(CountOccurrences(log, "FAIL"), 0) << log;
}

// Another program holds what an earlier run left at the temporary name: opening it to remove it
// gives a sharing violation (32), not the 5 of a replace over an open file. The copy is never
// made, so the installed file stays, for the copy's reason, told first as the steps go.
TEST_F(HeldFileTest, AStaleCopyAnotherProgramHoldsIsASharingViolationAndKeepsTheOldFile) {
  InstallLauncherStandIn(kX86);
  const std::wstring installed = kX86 + L"\\app.exe";
  PutFile(installed, "old");
  PutFile(installed + L".tmp", "stale");
  const std::wstring staged = StageFile(L"1.1.3.3", kProgramTree + L"app.exe", "new");
  WriteVersionsFile("1.1.3.3\r\n");
  qotest::UniqueHandle holder = Hold(installed + L".tmp");
  ASSERT_TRUE(holder.Valid());

  const UpdaterRun run = RunUpdater(60000);
  holder.Reset();

  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(FileContent(installed), "old");
  EXPECT_EQ(FileContent(staged), "new");
  EXPECT_EQ(FileContent(installed + L".tmp"), "stale");
  EXPECT_EQ(FileContent(kVersionsFile), "1.1.3.3\r\n");
  EXPECT_TRUE(AppearInOrder(
      run.log, {"   --- file is in use, retrying (32)\r", "   -- old file is remove FAIL(32)\r",
                "   --- file is replace to TEMP file (FAIL : 32)\r", "   --- file is replace FAIL (32)\r"}))
      << run.log;
  EXPECT_EQ(CountOccurrences(run.log, "   -- old file is remove"), 1) << run.log;
}

// Read-only is no sign of a holder: the attribute is cleared and the file replaced at once,
// without spending the run's time for held files.
TEST_F(HeldFileTest, ReadOnlyInstalledFilesAndStaleCopiesAreReplacedWithoutWaiting) {
  InstallLauncherStandIn(kX86);
  const struct {
    std::wstring installed;
    std::wstring staged;
    bool staleCopy;  // a read-only ".tmp" an earlier run left beside it
  } files[] = {
      {kData + L"\\ro.dat", kDataTree + L"ro.dat", false},
      {kX86 + L"\\ro.exe", kProgramTree + L"ro.exe", true},
      {kX86 + L"\\bin\\ro.dll", kProgramTree + L"bin\\ro.dll", true},
  };
  for (const auto& f : files) {
    PutFile(f.installed, "old");
    ASSERT_TRUE(SetFileAttributesW(f.installed.c_str(), FILE_ATTRIBUTE_READONLY));
    if (f.staleCopy) {
      PutFile(f.installed + L".tmp", "stale");
      ASSERT_TRUE(SetFileAttributesW((f.installed + L".tmp").c_str(), FILE_ATTRIBUTE_READONLY));
    }
    StageFile(L"1.1.3.3", f.staged, "new");
  }
  WriteVersionsFile("1.1.3.3\r\n");

  const UpdaterRun run = RunUpdater();

  EXPECT_EQ(run.exitCode, 0u);
  for (const auto& f : files) {
    EXPECT_EQ(FileContent(f.installed), "new") << qotest::Narrow(f.installed);
    EXPECT_FALSE(qotest::PathExists(f.installed + L".tmp")) << qotest::Narrow(f.installed);
  }
  EXPECT_EQ(CountOccurrences(run.log, "in use"), 0) << run.log;
  EXPECT_EQ(CountOccurrences(run.log, "FAIL"), 0) << run.log;
  EXPECT_EQ(CountOccurrences(run.log, "   -- old file is removed\r"), 3) << run.log;
  EXPECT_FALSE(qotest::PathExists(kVersionsFile));
}

// A scanner opens a staged copy as the updater comes to it: its check waits, like a placement,
// and the file arrives in the same run once the scanner lets go.
TEST_F(HeldFileTest, AStagedCopyHeldForAMomentArrivesInTheSameRun) {
  const std::wstring installed = kData + L"\\scanned.dat";
  PutFile(installed, "old");
  const std::wstring staged = StageFile(L"1.1.3.3", kDataTree + L"scanned.dat", "new");
  WriteVersionsFile("1.1.3.3\r\n");
  qotest::UniqueHandle scanner = Hold(staged);
  ASSERT_TRUE(scanner.Valid());

  qotest::TestProcess updater = StartUpdater();
  // Another program's open without sharing: a sharing violation, not error 5.
  ASSERT_TRUE(WaitForLogText("   --- file is in use, retrying (32)\r", 30000)) << UpdaterLog();
  EXPECT_EQ(FileContent(installed), "old");
  scanner.Reset();
  ASSERT_TRUE(updater.WaitForExit(qotest::WaitLimit(30000)));

  EXPECT_EQ(updater.ExitCode(), 0u);
  EXPECT_EQ(FileContent(installed), "new");
  EXPECT_FALSE(qotest::PathExists(staged));
  EXPECT_FALSE(qotest::PathExists(kVersionsFile));
  const std::string log = UpdaterLog();
  EXPECT_TRUE(AppearInOrder(
      log, {"   --- file is in use, retrying (32)\r", "   -- old file is removed\r", "   --- file is replaced\r"}))
      << log;
  EXPECT_EQ(CountOccurrences(log, "unreadable"), 0) << log;
}

}  // namespace
}  // namespace qoutest
