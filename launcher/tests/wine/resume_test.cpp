// An update the updater left unfinished, or staged and never handed over, is handed to the
// updater at a later start on the staging record's word, at most three times in a row without
// progress and never while other programs hold all its files; leftovers that the record does not
// vouch for start no updater.
#include <algorithm>
#include <optional>

#include "common/staging/staging_record_store.h"
#include "launcher_fixture.h"
#include "staged_versions.h"

namespace qol::test {
namespace {

constexpr char kUpdaterLog[] = "C:\\Windows\\Temp\\Patchrun.exe.log";
const std::wstring kTemp = L"C:\\Windows\\Temp\\";
// Where the count used to be: a file any user can create.
const std::wstring kOldCountFile = kTemp + L"mz_resume_count.txt";
const std::wstring kVersionsFile = kTemp + L"mz_versions.txt";
const std::wstring kX86 = qotest::kProgramFolderX86;
const std::wstring kData = qotest::kDataFolder;

void Put(const std::wstring& path, const std::string& bytes) {
  ASSERT_TRUE(qotest::WriteWholeFile(path, bytes)) << qotest::Narrow(path);
}

void PutResumeCount(DWORD count) {
  ASSERT_TRUE(qotest::PutResumeCount(count));
}

class Resume : public LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    DeleteFileA(kUpdaterLog);
  }
  // The installed updater: by default a recorder that notes each start beside its copy.
  static void InstallUpdater(const wchar_t* program = L"qo_recorder.exe") {
    ASSERT_TRUE(qotest::CopyFileTo(BinPath(program), kX86 + L"\\Patchrun.exe"));
  }
  // What a run of the updater that was killed half way leaves behind.
  static void StageLeftovers() {
    Put(kTemp + L"1.1.3.3\\ProgramData\\Quelto Player\\b.bin", "new b");
    Put(kVersionsFile, "1.1.3.3\r\n");
  }
  static int UpdaterStarts() {
    const std::string text = ReadText(kUpdaterLog);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }
  // The real updater consumes the versions file when everything is in place, then ends.
  static void WaitForUpdaterToFinish() {
    const bool finished = qotest::WaitUntil([] { return !qotest::PathExists(kVersionsFile); }, 30000, 100);
    ASSERT_TRUE(finished) << ReadText(qotest::TodayLogPath("Updater"));
    for (DWORD pid : qotest::ProcessIdsWithImagePath(L"Patchrun.exe", true)) {
      qotest::UniqueHandle updater(OpenProcess(SYNCHRONIZE, FALSE, pid));
      if (updater.Valid()) {
        EXPECT_EQ(WaitForSingleObject(updater.Get(), qotest::WaitLimit(20000)), WAIT_OBJECT_0);
      }
    }
  }
  // The recorder writes its line after the launcher has gone: wait for it.
  static bool WaitForUpdaterStarts(int starts) {
    return qotest::WaitUntil([starts] { return UpdaterStarts() >= starts; }, 10000, 50) && UpdaterStarts() == starts;
  }
};

TEST_F(Resume, ThreeResumesInARowThenANormalStart) {
  InstallUpdater();
  StageLeftovers();
  ASSERT_TRUE(qotest::RecordStaging());
  PutResumeCount(0);

  for (int resume = 1; resume <= 3; ++resume) {
    SCOPED_TRACE("resume " + std::to_string(resume));
    const size_t earlierLines = LauncherLog().size();
    LauncherRun run = LauncherRun::WithPlayer(L"resume" + std::to_wstring(resume), kQuickPlayer);
    ASSERT_EQ(run.WaitForExitCode(20000), 9u);
    EXPECT_TRUE(WaitForUpdaterStarts(resume));
    EXPECT_FALSE(run.PlayerSaw("started")) << "the update comes before the player";
    EXPECT_EQ(qotest::ResumeCount(), static_cast<DWORD>(resume));
    const auto all = LauncherLog();
    const std::vector<std::string> log(all.begin() + static_cast<std::ptrdiff_t>(earlierLines), all.end());
    const std::string line = "Unfinished update (1.1.3.3): resuming it (" + std::to_string(resume) + "/3)";
    const int resumed = LogIndex(log, line);
    ASSERT_GE(resumed, 0) << line;
    EXPECT_LT(resumed, LogIndex(log, "Try Copy Patchrun.exe to C:\\Windows\\Temp "));
    EXPECT_LT(LogIndex(log, "Try Copy Patchrun.exe to C:\\Windows\\Temp "),
              LogIndex(log, "Create Process Success ... "));
    EXPECT_LT(LogIndex(log, "[Timer_2] Socket creation start"), 0);
  }

  LauncherRun normal = LauncherRun::WithPlayer(L"resume4", kQuickPlayer);
  ASSERT_EQ(normal.WaitForExitCode(20000), 9u);
  EXPECT_TRUE(normal.PlayerSaw("started"));
  EXPECT_EQ(UpdaterStarts(), 3);
  EXPECT_EQ(qotest::ResumeCount(), 3u);
  auto log = LauncherLog();
  EXPECT_EQ(LogCount(log, "Unfinished update (1.1.3.3): resumed 3 times already, starting normally"), 1);
  EXPECT_EQ(LogCount(log, "Unfinished update (1.1.3.3): resuming it"), 3);

  // A pause, never the end: the next start tries again.
  LauncherRun again = LauncherRun::WithPlayer(L"resume5", kQuickPlayer);
  ASSERT_EQ(again.WaitForExitCode(20000), 9u);
  EXPECT_TRUE(WaitForUpdaterStarts(4));
  EXPECT_FALSE(again.PlayerSaw("started"));
  EXPECT_EQ(qotest::ResumeCount(), 4u);
  log = LauncherLog();
  EXPECT_EQ(LogCount(log, "Unfinished update (1.1.3.3): trying again after a pause, resuming it (4)"), 1);
}

TEST_F(Resume, LeftoversNotVouchedForStartNoUpdater) {
  enum class Record { None, NoVersion };
  const struct {
    const char* name;
    bool handedOver;        // the launcher wrote the resume count
    bool plantedCountFile;  // someone made the count file of old
    bool staged;            // a staged file is left in the data tree
    Record record;
    const char* logLine;  // nullptr: nothing logged
  } cases[] = {
      // Everything a local user can make: count file, versions file, a version folder with a file.
      {"planted leftovers", false, true, true, Record::None,
       "Staged versions (1.1.3.3) were never handed to the updater, not resumed"},
      {"handed over, but no record", true, false, true, Record::None,
       "Unfinished update (1.1.3.3): not resumed, staging record: no record file"},
      {"the record names no version", true, false, true, Record::NoVersion,
       "Unfinished update (1.1.3.3): no file the staging record names, not resumed"},
      // Only a file outside the staged trees, which the updater never installs.
      {"nothing left to apply", true, false, false, Record::None, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qotest::ResetMachineState());
    DeleteFileA(kUpdaterLog);
    InstallUpdater();
    if (c.staged)
      StageLeftovers();
    else
      Put(kTemp + L"1.1.3.3\\notes.txt", "never applied");
    Put(kVersionsFile, "1.1.3.3\r\n");
    if (c.record == Record::NoVersion) {
      DWORD error = 0;
      ASSERT_TRUE(qo::StoreStagingRecord(qo::StagingRecord(), error)) << error;
    }
    if (c.handedOver) PutResumeCount(0);
    if (c.plantedCountFile) Put(kOldCountFile, "0\r\n");

    LauncherRun run = LauncherRun::WithPlayer(L"no_resume", kQuickPlayer);
    ASSERT_EQ(run.WaitForExitCode(20000), 9u);
    EXPECT_TRUE(run.PlayerSaw("started"));
    EXPECT_EQ(UpdaterStarts(), 0);
    const auto log = LauncherLog();
    EXPECT_EQ(LogCount(log, "resuming it"), 0);
    if (c.logLine != nullptr) {
      EXPECT_EQ(LogCount(log, c.logLine), 1) << c.logLine;
    } else {
      EXPECT_EQ(LogCount(log, "Unfinished update"), 0);
      EXPECT_EQ(LogCount(log, "Staged versions"), 0);
    }
  }
}

// The record is the truth, not what the temp folder shows: a version it names as not done is
// handed to the updater once to be settled, though none of its files is left there.
TEST_F(Resume, ARecordedVersionWithNothingLeftIsSettledByOneResume) {
  InstallUpdater(L"Patchrun.exe");
  Put(kTemp + L"1.1.3.3\\ProgramData\\Quelto Player\\recorded.bin", "recorded");
  Put(kVersionsFile, "1.1.3.3\r\n");
  ASSERT_TRUE(qotest::RecordStaging({"1.1.3.3"}));
  ASSERT_TRUE(DeleteFileW((kTemp + L"1.1.3.3\\ProgramData\\Quelto Player\\recorded.bin").c_str()));
  ASSERT_TRUE(DeleteFileW(kVersionsFile.c_str()));
  PutResumeCount(0);

  LauncherRun run = LauncherRun::WithPlayer(L"settle", kQuickPlayer);
  ASSERT_EQ(run.WaitForExitCode(20000), 9u);
  EXPECT_EQ(LogCount(LauncherLog(), "Unfinished update (1.1.3.3): resuming it (1/3)"), 1);
  ASSERT_TRUE(
      qotest::WaitUntil([] { return !qotest::PathExists(L"C:\\Windows\\Temp\\mz_staging_record.txt"); }, 30000, 100))
      << ReadText(qotest::TodayLogPath("Updater"));
  EXPECT_FALSE(qotest::ResumeCount().has_value());
}

// A staging run cut off before the hand-over (a package that failed, the splash closed, which
// ends the player): the registry already names the staged versions, so the next start installs
// them on the record's word.
TEST_F(Resume, WhatAStagingCutOffLeftIsInstalledAtTheNextStart) {
  InstallUpdater(L"Patchrun.exe");
  StageLeftovers();
  ASSERT_TRUE(qotest::RecordStaging());
  ASSERT_FALSE(qotest::ResumeCount().has_value());

  LauncherRun run = LauncherRun::WithPlayer(L"cut_off", kQuickPlayer);
  ASSERT_EQ(run.WaitForExitCode(20000), 9u);
  EXPECT_FALSE(run.PlayerSaw("started"));
  WaitForUpdaterToFinish();
  EXPECT_EQ(ReadText(qotest::Narrow(kData + L"\\b.bin")), "new b");
  EXPECT_EQ(LogCount(LauncherLog(), "Unfinished update (1.1.3.3): resuming it (1/3)"), 1);
}

// A list entry the same version stages again is no work of the list's: with the only other
// entry held (by a program that shares reading, as a running program or a scanner does), starts
// spend nothing, and the first start after the holder lets go finishes the list.
TEST_F(Resume, ARestagedListEntryIsNoWorkWhileTheRestIsHeld) {
  InstallUpdater(L"Patchrun.exe");
  Put(kX86 + L"\\x.dll", "new x");  // put in place by the killed run
  Put(kData + L"\\y.bin", "retired");
  const std::wstring stagedX = kTemp + L"1.1.3.3\\Program Files\\Quelto Player\\x.dll";
  Put(stagedX, "new x");
  Put(kTemp + L"mz_1.1.3.3_deletes.txt", "Program Files/Quelto Player/x.dll\r\nProgramData/Quelto Player/y.bin\r\n");
  Put(kVersionsFile, "1.1.3.3\r\n");
  ASSERT_TRUE(qotest::RecordStaging({"1.1.3.3"}));
  ASSERT_TRUE(DeleteFileW(stagedX.c_str()));
  PutResumeCount(2);
  qotest::UniqueHandle holder(
      CreateFileW((kData + L"\\y.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.Valid());

  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    LauncherRun held = LauncherRun::WithPlayer(L"restaged_held" + std::to_wstring(start), kQuickPlayer);
    ASSERT_EQ(held.WaitForExitCode(20000), 9u);
    EXPECT_TRUE(held.PlayerSaw("started"));
  }
  EXPECT_EQ(LogCount(LauncherLog(), "Unfinished update (1.1.3.3): its files are still in use, starting the player"), 2);
  EXPECT_EQ(qotest::ResumeCount(), 2u);

  holder.Reset();
  LauncherRun released = LauncherRun::WithPlayer(L"restaged_released", kQuickPlayer);
  ASSERT_EQ(released.WaitForExitCode(20000), 9u);
  WaitForUpdaterToFinish();
  EXPECT_FALSE(qotest::PathExists(kData + L"\\y.bin"));
  EXPECT_EQ(ReadText(qotest::Narrow(kX86 + L"\\x.dll")), "new x");
  EXPECT_EQ(LogCount(LauncherLog(), "Unfinished update (1.1.3.3): resuming it (3/3)"), 1);
}

// A resume that can start no updater (none installed, none in C:\Windows\Temp) would leave
// the user with neither updater nor player: the launcher goes on to the player.
TEST_F(Resume, AResumeThatStartsNoUpdaterStartsThePlayer) {
  StageLeftovers();
  ASSERT_TRUE(qotest::RecordStaging());
  PutResumeCount(0);

  LauncherRun run = LauncherRun::WithPlayer(L"resume_no_updater", kQuickPlayer);
  ASSERT_EQ(run.WaitForExitCode(20000), 9u);
  EXPECT_TRUE(run.PlayerSaw("started"));
  const auto log = LauncherLog();
  const int resumed = LogIndex(log, "Unfinished update (1.1.3.3): resuming it (1/3)");
  const int goesOn = LogIndex(log, "Unfinished update (1.1.3.3): no updater started, starting the player");
  ASSERT_GE(resumed, 0);
  EXPECT_LT(resumed, LogIndex(log, " - Copy fail - not exist "));
  EXPECT_LT(LogIndex(log, " - Copy fail - not exist "), goesOn);
  EXPECT_EQ(qotest::ResumeCount(), 0u) << "no updater ran: the resume is not spent";
}

TEST_F(Resume, HandOverAfterADownloadStartsTheCountAndANewRunEndsIt) {
  InstallUpdater();
  PutResumeCount(3);  // left by an earlier update
  LauncherRun run = LauncherRun::WithPlayer(L"fresh", "answer.update=required\nanswer.doupdate=done\n");
  ASSERT_TRUE(PressBox(msgbox::Button::Yes).has_value());
  ASSERT_EQ(run.WaitForExitCode(20000), 9u);
  EXPECT_EQ(qotest::ResumeCount(), 0u);

  // Moving the leftovers aside before a new run drops the count of the earlier one.
  qol::BackUpStagedVersions();
  EXPECT_FALSE(qotest::ResumeCount().has_value());
}

// After a download, an updater that cannot be started would leave neither updater nor player:
// the player starts, and the next start resumes what was staged.
TEST_F(Resume, AHandOverThatStartsNoUpdaterStartsThePlayer) {
  LauncherRun run = LauncherRun::WithPlayer(L"fresh_no_updater", "answer.update=required\nanswer.doupdate=done\n");
  ASSERT_TRUE(PressBox(msgbox::Button::Yes).has_value());
  ASSERT_EQ(run.WaitForExitCode(20000), 9u);
  // Killed for the hand-over, then started again.
  const auto starts = [&run] {
    const std::vector<std::string> events = run.PlayerEvents();
    return std::count(events.begin(), events.end(), std::string("started"));
  };
  qotest::WaitUntil([&] { return starts() >= 2; }, 20000, 100);
  EXPECT_EQ(starts(), 2);
  const auto log = LauncherLog();
  EXPECT_LT(LogIndex(log, " - Copy fail - not exist "), LogIndex(log, "No updater started, starting the player"));
  EXPECT_GE(LogIndex(log, "No updater started, starting the player"), 0);
}

// The updater keeps a deletion list while a file it lists is held: resumed, like held staged
// files, at the first start after the holder lets go.
TEST_F(Resume, AKeptDeletionListIsAppliedOnceItsFileIsReleased) {
  InstallUpdater(L"Patchrun.exe");
  Put(kData + L"\\old.bin", "retired");
  Put(kTemp + L"mz_1.1.3.3_deletes.txt", "ProgramData/Quelto Player/old.bin\r\n");
  Put(kVersionsFile, "1.1.3.3\r\n");
  ASSERT_TRUE(qotest::RecordStaging({"1.1.3.3"}));
  PutResumeCount(0);
  qotest::UniqueHandle holder(
      CreateFileW((kData + L"\\old.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.Valid());

  LauncherRun held = LauncherRun::WithPlayer(L"list_held", kQuickPlayer);
  ASSERT_EQ(held.WaitForExitCode(20000), 9u);
  EXPECT_TRUE(held.PlayerSaw("started"));
  EXPECT_EQ(LogCount(LauncherLog(), "Unfinished update (1.1.3.3): its files are still in use, starting the player"), 1);

  holder.Reset();
  LauncherRun released = LauncherRun::WithPlayer(L"list_released", kQuickPlayer);
  ASSERT_EQ(released.WaitForExitCode(20000), 9u);
  WaitForUpdaterToFinish();
  EXPECT_FALSE(qotest::PathExists(kData + L"\\old.bin"));
  EXPECT_FALSE(qotest::PathExists(kTemp + L"mz_1.1.3.3_deletes.txt"));
  EXPECT_EQ(LogCount(LauncherLog(), "Unfinished update (1.1.3.3): resuming it (1/3)"), 1);
}

// A new update run keeps what the record vouches for of an unfinished one: the player's update
// client carries it on. Its count starts again: resumes the old leftovers spent are not the new
// versions'. Anything else is moved aside as before.
TEST_F(Resume, ANewUpdateRunKeepsWhatAnUnfinishedUpdateLeft) {
  StageLeftovers();
  ASSERT_TRUE(qotest::RecordStaging());
  PutResumeCount(2);
  Put(kTemp + L"1.1.3.9\\ProgramData\\Quelto Player\\c.bin", "never recorded");
  // Nothing of it could be resumed right now: kept all the same.
  qotest::UniqueHandle holder(CreateFileW((kTemp + L"1.1.3.3\\ProgramData\\Quelto Player\\b.bin").c_str(), GENERIC_READ,
                                          0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.Valid());

  EXPECT_EQ(qol::BackUpStagedVersions(), 1);
  holder.Reset();

  EXPECT_TRUE(qotest::PathExists(kTemp + L"1.1.3.3\\ProgramData\\Quelto Player\\b.bin"));
  EXPECT_FALSE(qotest::PathExists(kTemp + L"1.1.3.3_backup"));
  EXPECT_TRUE(qotest::PathExists(kTemp + L"1.1.3.9_backup\\ProgramData\\Quelto Player\\c.bin"));
  EXPECT_EQ(qotest::ResumeCount(), 0u);
  const auto log = LauncherLog();
  EXPECT_EQ(LogCount(log, "[Garbage] dir(C:\\Windows\\Temp\\1.1.3.3) is kept, an unfinished update"), 1);
  EXPECT_EQ(LogCount(log, "[Garbage] dir(C:\\Windows\\Temp\\1.1.3.9_backup) is replaced"), 1);
}

TEST_F(Resume, TheUpdaterFinishesWhatAKilledRunLeft) {
  InstallUpdater(L"Patchrun.exe");
  // Killed while putting app.exe in place: its copy under the temporary name was made, the old
  // file is still installed; a.bin was already moved, b.bin not yet.
  Put(kX86 + L"\\app.exe", "old app");
  Put(kX86 + L"\\app.exe.tmp", "new app");
  Put(kTemp + L"1.1.3.3\\Program Files\\Quelto Player\\app.exe", "new app");
  Put(kData + L"\\a.bin", "new a");
  Put(kData + L"\\b.bin", "old b");
  StageLeftovers();
  ASSERT_TRUE(qotest::RecordStaging());  // the updater installs only what the client recorded
  PutResumeCount(0);

  LauncherRun run = LauncherRun::WithPlayer(L"resume_real", kQuickPlayer);
  ASSERT_EQ(run.WaitForExitCode(20000), 9u);
  EXPECT_FALSE(run.PlayerSaw("started"));
  WaitForUpdaterToFinish();

  EXPECT_EQ(ReadText(qotest::Narrow(kX86 + L"\\app.exe")), "new app");
  EXPECT_FALSE(qotest::PathExists(kX86 + L"\\app.exe.tmp"));
  EXPECT_EQ(ReadText(qotest::Narrow(kData + L"\\a.bin")), "new a");
  EXPECT_EQ(ReadText(qotest::Narrow(kData + L"\\b.bin")), "new b");
  EXPECT_FALSE(qotest::ResumeCount().has_value());
  EXPECT_EQ(LogCount(LauncherLog(), "Unfinished update (1.1.3.3): resuming it (1/3)"), 1);
}

// A file another program holds stays staged through any number of starts, each of which starts
// the player and spends nothing of the resume limit; the first start after the holder lets go
// installs it. The launcher the updater started after its run hands nothing straight back.
// Whatever the holder shares, the replace fails while it holds the file: the probe asks what the
// updater's step needs, so starts spend nothing until the holder lets go, and the first start
// after that installs the file.
TEST_F(Resume, AHeldFileArrivesAtTheFirstStartAfterItsHolderLetsGo) {
  const struct {
    const char* name;
    DWORD share;
  } holders[] = {
      {"shares nothing", 0},
      {"shares reading", FILE_SHARE_READ},
      {"shares everything", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
  };
  for (const auto& h : holders) {
    SCOPED_TRACE(h.name);
    ASSERT_TRUE(qotest::ResetMachineState());
    DeleteFileA(kUpdaterLog);
    InstallUpdater(L"Patchrun.exe");
    Put(kData + L"\\b.bin", "old b");
    StageLeftovers();
    ASSERT_TRUE(qotest::RecordStaging());
    PutResumeCount(0);
    // As the updater leaves it when it starts the launcher after a run that left b.bin staged.
    ASSERT_TRUE(qotest::PutUpdaterRelaunchMark());
    qotest::UniqueHandle holder(
        CreateFileW((kData + L"\\b.bin").c_str(), GENERIC_READ, h.share, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder.Valid());

    for (int start = 1; start <= 3; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      const size_t earlierLines = LauncherLog().size();
      LauncherRun run = LauncherRun::WithPlayer(L"held" + std::to_wstring(start), kQuickPlayer);
      ASSERT_EQ(run.WaitForExitCode(20000), 9u);
      EXPECT_TRUE(run.PlayerSaw("started"));
      const auto all = LauncherLog();
      const std::vector<std::string> log(all.begin() + static_cast<std::ptrdiff_t>(earlierLines), all.end());
      EXPECT_EQ(
          LogCount(log, start == 1 ? "Unfinished update (1.1.3.3): the updater has just run, starting the player"
                                   : "Unfinished update (1.1.3.3): its files are still in use, starting the player"),
          1);
      EXPECT_EQ(LogCount(log, "Unfinished update (1.1.3.3): resuming it"), 0);
      EXPECT_FALSE(qotest::UpdaterRelaunchMarked());
      EXPECT_EQ(qotest::ResumeCount(), 0u);
      EXPECT_EQ(ReadText(qotest::Narrow(kTemp + L"1.1.3.3\\ProgramData\\Quelto Player\\b.bin")), "new b");
    }
    EXPECT_TRUE(qotest::ProcessIdsWithImagePath(L"Patchrun.exe", true).empty());

    holder.Reset();
    LauncherRun released = LauncherRun::WithPlayer(L"held_released", kQuickPlayer);
    ASSERT_EQ(released.WaitForExitCode(20000), 9u);
    WaitForUpdaterToFinish();
    EXPECT_EQ(ReadText(qotest::Narrow(kData + L"\\b.bin")), "new b");
    EXPECT_FALSE(qotest::ResumeCount().has_value());
    EXPECT_EQ(LogCount(LauncherLog(), "Unfinished update (1.1.3.3): resuming it (1/3)"), 1);
  }
}

}  // namespace
}  // namespace qol::test
