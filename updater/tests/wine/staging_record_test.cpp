// Everyone may write into C:\Windows\Temp: the updater installs and deletes only what the
// staging record names, with the recorded content, and only while the record is trusted.
#include <functional>
#include <optional>
#include <string>

#include "updater_fixture.h"

namespace qoutest {
namespace {

using StagingRecordTest = UpdaterMachineTest;

const std::wstring kProgramTree = L"Program Files\\Quelto Player\\";
const std::wstring kDataTree = L"ProgramData\\Quelto Player\\";
const std::wstring kStagedProgram = L"C:\\Windows\\Temp\\1.1.3.3\\Program Files\\Quelto Player\\";
const std::string kListPath = "C:\\Windows\\Temp\\mz_1.1.3.3_deletes.txt";

TEST_F(StagingRecordTest, PlantedAndAlteredFilesStayStagedAndTheRestInstalls) {
  PutFile(kX86 + L"\\bin\\a.dll", "old a");
  PutFile(kX86 + L"\\bin\\p.exe", "old p");
  PutFile(kX86 + L"\\bin\\q.exe", "old q");
  StageFile(L"1.1.3.3", kDataTree + L"d.txt", "new d");
  StageFile(L"1.1.3.3", kProgramTree + L"bin\\a.dll", "new a");
  StageFile(L"1.1.3.3", kProgramTree + L"bin\\p.exe", "new p");
  StageFile(L"1.1.3.3", kProgramTree + L"bin\\q.exe", "new q");
  WriteVersionsFile("1.1.3.3\r\n");
  // After the recording: a planted DLL beside the player, an executable swapped, a data file added.
  const std::wstring planted = StageFile(L"1.1.3.3", kProgramTree + L"bin\\version.dll", "planted");
  const std::wstring plantedData = StageFile(L"1.1.3.3", kDataTree + L"lib\\x.py", "planted");
  const std::wstring swapped = StageFile(L"1.1.3.3", kProgramTree + L"bin\\q.exe", "swapped q");

  const UpdaterRun run = RunUpdater();

  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(FileContent(kData + L"\\d.txt"), "new d");
  EXPECT_EQ(FileContent(kX86 + L"\\bin\\a.dll"), "new a");
  EXPECT_EQ(FileContent(kX86 + L"\\bin\\p.exe"), "new p");
  EXPECT_EQ(FileContent(kX86 + L"\\bin\\q.exe"), "old q");
  EXPECT_FALSE(qotest::PathExists(kX86 + L"\\bin\\version.dll"));
  EXPECT_FALSE(qotest::PathExists(kData + L"\\lib\\x.py"));
  EXPECT_FALSE(qotest::PathExists(kX86 + L"\\bin\\q.exe.tmp"));
  EXPECT_EQ(FileContent(planted), "planted");
  EXPECT_EQ(FileContent(plantedData), "planted");
  EXPECT_EQ(FileContent(swapped), "swapped q");
  const std::string stagedBin = qotest::Narrow(kStagedProgram) + "bin\\";
  EXPECT_EQ(
      CountOccurrences(run.log, "   --- staged file not recorded, left in place (" + stagedBin + "version.dll)\r"), 1)
      << run.log;
  EXPECT_EQ(CountOccurrences(run.log,
                             "   --- staged file not recorded, left in place (C:\\Windows\\Temp\\1.1.3.3\\"
                             "ProgramData\\Quelto Player\\lib\\x.py)\r"),
            1)
      << run.log;
  EXPECT_EQ(CountOccurrences(run.log, "   --- staged file altered, left in place (" + stagedBin + "q.exe)\r"), 1)
      << run.log;
  // A recorded executable logs the lines of the temporary route, in their order.
  EXPECT_TRUE(AppearInOrder(run.log, {"  -- program -f(", stagedBin + "p.exe)\r", "   -- old file is removed\r",
                                      "   --- file is replaced to TEMP(C:\\Program Files (x86)\\Quelto Player\\bin\\"
                                      "p.exe.tmp)\r",
                                      "   --- file is replaced\r"}))
      << run.log;
  // What nobody recorded can never be installed: it keeps neither the versions file nor the
  // record, so no later start resumes for it, and the used record is trusted no more.
  EXPECT_FALSE(qotest::PathExists(kVersionsFile));
  EXPECT_FALSE(qotest::PathExists(kStagingRecordFile));
  EXPECT_FALSE(StagingRecordDigestExists());
}

TEST_F(StagingRecordTest, AVersionNobodyRecordedIsSkippedWithItsDeletionList) {
  PutFile(kX86 + L"\\victim.dll", "installed");
  StageFile(L"1.1.3.3", kDataTree + L"recorded.txt", "recorded");
  WriteVersionsFile("1.1.3.3\r\n");
  // Added after the recording: a folder, its deletion list and its line.
  const std::wstring planted = StageFile(L"1.1.3.4", kProgramTree + L"evil.dll", "planted");
  const std::wstring list = WriteDeletionList("1.1.3.4", {"Program Files\\Quelto Player\\victim.dll"});
  PutFile(kVersionsFile, "1.1.3.3\r\n1.1.3.4\r\n");

  const UpdaterRun run = RunUpdater();

  // Its counted file is done with: the progress still ends the updater.
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(FileContent(kData + L"\\recorded.txt"), "recorded");
  EXPECT_EQ(FileContent(planted), "planted");
  EXPECT_FALSE(qotest::PathExists(kX86 + L"\\evil.dll"));
  EXPECT_EQ(FileContent(kX86 + L"\\victim.dll"), "installed");
  EXPECT_TRUE(qotest::PathExists(list));
  EXPECT_EQ(CountOccurrences(run.log, "[Updater] version(1.1.3.4) not recorded, skipped\r"), 1) << run.log;
  EXPECT_EQ(CountOccurrences(run.log, "1.1.3.4\\Program Files"), 0) << run.log;
  EXPECT_FALSE(qotest::PathExists(kVersionsFile));
}

TEST_F(StagingRecordTest, ADeletionListNotAsRecordedIsNotApplied) {
  const struct {
    const char* name;
    bool recorded;  // a list was there when the staging was recorded
    const char* logged;
  } cases[] = {
      {"altered after recording", true, "[Updater] deletion list altered, not applied ("},
      {"planted after recording", false, "[Updater] deletion list not recorded, not applied ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qotest::ResetStagingArea());
    ASSERT_TRUE(qotest::ResetProductFolders());
    PutFile(kX86 + L"\\old.dll", "old");
    PutFile(kX86 + L"\\keep.dll", "keep");
    StageFile(L"1.1.3.3", kProgramTree + L"new.dll", "new");
    if (c.recorded) WriteDeletionList("1.1.3.3", {"Program Files\\Quelto Player\\old.dll"});
    WriteVersionsFile("1.1.3.3\r\n");
    const std::wstring list = WriteDeletionList("1.1.3.3", {"Program Files\\Quelto Player\\keep.dll"});

    const UpdaterRun run = RunUpdater();

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(FileContent(kX86 + L"\\keep.dll"), "keep");
    EXPECT_EQ(FileContent(kX86 + L"\\old.dll"), "old");
    EXPECT_EQ(FileContent(kX86 + L"\\new.dll"), "new");
    EXPECT_TRUE(qotest::PathExists(list));
    EXPECT_EQ(CountOccurrences(run.log, std::string(c.logged) + kListPath + ")\r"), 1) << run.log;
    EXPECT_EQ(CountOccurrences(run.log, "delete ["), 0) << run.log;
  }
}

// Nothing is applied without a trusted record. A record that is there but cannot vouch now (held
// by another program, altered, without its digest) drops nothing either: the versions file and
// the resume count stay, and once the record can be read the next run applies everything.
TEST_F(StagingRecordTest, AnUntrustedRecordInstallsAndDeletesNothing) {
  std::optional<qotest::UniqueHandle> holder;
  const struct {
    const char* name;
    std::function<void()> spoil;
    const char* trust;
    bool kept;  // the versions file and the resume count stay for a later run
  } cases[] = {
      {"registry value of another record",
       [] {
         qotest::SetRegistryString(HKEY_LOCAL_MACHINE, qotest::kMachineKey, L"StagingRecord", std::wstring(64, L'a'));
       },
       "digest mismatch", true},
      {"record file rewritten",
       [] {
         const std::optional<std::string> text = FileContent(kStagingRecordFile);
         PutFile(kStagingRecordFile, text.value_or("") + "file 1.1.3.3 " + std::string(64, '0') +
                                         " Program Files\\Quelto Player\\evil.dll\r\n");
       },
       "digest mismatch", true},
      {"no registry value",
       [] { qotest::DeleteRegistryValue(HKEY_LOCAL_MACHINE, qotest::kMachineKey, L"StagingRecord"); },
       "no registry value", true},
      {"record file held by another program",
       [&] {
         holder.emplace(CreateFileW(kStagingRecordFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
       },
       "unreadable", true},
      {"no record file", [] { DeleteFileW(kStagingRecordFile.c_str()); }, "no record file", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qotest::ResetStagingArea());
    ASSERT_TRUE(qotest::ResetProductFolders());
    PutFile(kX86 + L"\\old.dll", "old");
    const std::wstring staged = StageFile(L"1.1.3.3", kProgramTree + L"old.dll", "new");
    const std::wstring list = WriteDeletionList("1.1.3.3", {"Program Files\\Quelto Player\\old.dll"});
    WriteVersionsFile("1.1.3.3\r\n");
    ASSERT_TRUE(qotest::PutResumeCount(1));
    c.spoil();

    const UpdaterRun run = RunUpdater();

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(FileContent(kX86 + L"\\old.dll"), "old");
    EXPECT_EQ(FileContent(staged), "new");
    EXPECT_TRUE(qotest::PathExists(list));
    EXPECT_TRUE(AppearInOrder(
        run.log, {std::string("[Updater] staging record not trusted (") + c.trust + "), nothing staged is applied\r",
                  "[Updater] version(1.1.3.3) not recorded, skipped\r"}))
        << run.log;
    EXPECT_EQ(CountOccurrences(run.log, "  -- program -f("), 0) << run.log;
    EXPECT_EQ(FileContent(kVersionsFile).has_value(), c.kept);
    EXPECT_EQ(qotest::ResumeCount().has_value(), c.kept);
    EXPECT_EQ(CountOccurrences(run.log,
                               "[Updater] staging record in doubt, the versions file and the staged files "
                               "are kept for a later run\r"),
              c.kept ? 1 : 0)
        << run.log;
    holder.reset();
  }

  // Held during one run, let go before the next: that run applies what was kept.
  ASSERT_TRUE(qotest::ResetStagingArea());
  ASSERT_TRUE(qotest::ResetProductFolders());
  PutFile(kX86 + L"\\old.dll", "old");
  StageFile(L"1.1.3.3", kProgramTree + L"old.dll", "new");
  WriteVersionsFile("1.1.3.3\r\n");
  holder.emplace(
      CreateFileW(kStagingRecordFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(holder->Valid());
  EXPECT_EQ(RunUpdater().exitCode, 0u);
  EXPECT_EQ(FileContent(kX86 + L"\\old.dll"), "old");
  holder.reset();
  const UpdaterRun released = RunUpdater();
  EXPECT_EQ(FileContent(kX86 + L"\\old.dll"), "new") << released.log;
  EXPECT_FALSE(qotest::PathExists(kVersionsFile));
}

}  // namespace
}  // namespace qoutest
