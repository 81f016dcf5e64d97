// What the updater decides from the progress it recorded in the staging record, never from which
// names the temp folder holds; and what a held deletion list no longer stops.
#include "updater_fixture.h"

namespace qoutest {
namespace {

using RecordedProgressTest = UpdaterMachineTest;

const std::wstring kDataTree = L"ProgramData\\Quelto Player\\";

std::string RecordText() {
  return FileContent(kStagingRecordFile).value_or("");
}

// The record names every entry of the list: a program holding the list file stops only the
// removal of that file, never the retirement itself, and nothing is given up.
TEST_F(RecordedProgressTest, AHeldDeletionListStopsOnlyItsOwnRemoval) {
  InstallLauncherStandIn(kX86);
  PutFile(kData + L"\\old.bin", "retired");
  StageFile(L"1.1.3.3", kDataTree + L"new.bin", "new");
  const std::wstring list = WriteDeletionList("1.1.3.3", {"ProgramData\\Quelto Player\\old.bin"});
  WriteVersionsFile("1.1.3.3\r\n");
  ASSERT_NE(RecordText().find("retire 1.1.3.3 "), std::string::npos);
  const UpdaterRun held = RunUpdaterWhileHeld(list);

  EXPECT_EQ(held.exitCode, 0u);
  EXPECT_FALSE(qotest::PathExists(kData + L"\\old.bin")) << held.log;
  EXPECT_EQ(FileContent(kData + L"\\new.bin"), "new");
  EXPECT_NE(held.log.find("[Updater] deletion list unreadable, the recorded entries applied "
                          "(C:\\Windows\\Temp\\mz_1.1.3.3_deletes.txt)\r"),
            std::string::npos)
      << held.log;
  // Carried out, and recorded so: only the list file is left, with its version.
  EXPECT_NE(RecordText().find("retired 1.1.3.3\r\n"), std::string::npos) << RecordText();
  EXPECT_EQ(FileContent(kVersionsFile), "1.1.3.3\r\n");

  const UpdaterRun released = RunUpdater();

  EXPECT_EQ(released.exitCode, 0u);
  EXPECT_FALSE(qotest::PathExists(list));
  EXPECT_FALSE(qotest::PathExists(kVersionsFile));
  EXPECT_FALSE(StagingRecordDigestExists());
  EXPECT_FALSE(qotest::PathExists(kStagingRecordFile));
}

// An older copy held during the run stays staged while the newer version's copy goes in. The
// newer copy's step is recorded, so the next run drops the older copy whatever stands under the
// newer one's staged name by then (here the very bytes, put back as a local user could).
TEST_F(RecordedProgressTest, ALaterCopyPutBackUnderItsNameDoesNotBringTheOlderOneIn) {
  InstallLauncherStandIn(kX86);
  PutFile(kData + L"\\x.dat", "old");
  const std::wstring older = StageFile(L"1.1.3.3", kDataTree + L"x.dat", "v1");
  const std::wstring newer = StageFile(L"1.1.3.4", kDataTree + L"x.dat", "v2");
  WriteVersionsFile("1.1.3.3\r\n1.1.3.4\r\n");
  const UpdaterRun first = RunUpdaterWhileHeld(older);

  EXPECT_EQ(first.exitCode, 0u);
  EXPECT_EQ(FileContent(kData + L"\\x.dat"), "v2");
  EXPECT_TRUE(qotest::PathExists(older));
  EXPECT_FALSE(qotest::PathExists(newer));
  EXPECT_NE(RecordText().find("placed 1.1.3.4 ProgramData\\Quelto Player\\x.dat\r\n"), std::string::npos)
      << RecordText();

  PutFile(newer, "v2");
  const UpdaterRun second = RunUpdater();

  EXPECT_EQ(second.exitCode, 0u);
  EXPECT_EQ(FileContent(kData + L"\\x.dat"), "v2");
  EXPECT_FALSE(qotest::PathExists(older));
  EXPECT_NE(second.log.find("   --- installed file already holds version(1.1.3.4)'s copy, dropped"), std::string::npos)
      << second.log;
  EXPECT_FALSE(StagingRecordDigestExists());
}

// Windows names files without regard to letter case, beyond ASCII too (Wine folds these as
// Windows does; final sigma it does not, so that one is left to the plain rule's table): two
// versions' spellings of one name are one path, so the older copy, held in the first run, never lands over the newer
// one nor brings back what the newer one retires.
TEST_F(RecordedProgressTest, SpellingsOfOneNameInOtherLetterCaseAreOnePath) {
  const struct {
    const char* name;
    std::wstring olderName;
    std::wstring newerName;  // staged by the later version; empty: its list retires `retired`
    std::string retired;
    std::optional<std::string> installed;  // x in the end
  } cases[] = {
      {"staged as \xC3\x84 then \xC3\xA4", L"\x00C4rger.bin", L"\x00E4rger.bin", "", "w"},
      // The list is in the active code page, as the update client writes it.
      {"staged as \xC3\x96, retired as \xC3\xB6", L"\x00D6l.bin", L"", "ProgramData/Quelto Player/\xF6l.bin",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qotest::ResetMachineState());
    InstallLauncherStandIn(kX86);
    const std::wstring older = StageFile(L"1.1.3.3", kDataTree + c.olderName, "u");
    if (!c.newerName.empty())
      StageFile(L"1.1.3.4", kDataTree + c.newerName, "w");
    else
      WriteDeletionList("1.1.3.4", {c.retired});
    StageFile(L"1.1.3.4", kDataTree + L"other.bin", "other");
    WriteVersionsFile("1.1.3.3\r\n1.1.3.4\r\n");
    const UpdaterRun first = RunUpdaterWhileHeld(older);
    EXPECT_EQ(first.exitCode, 0u);
    EXPECT_EQ(FileContent(kData + L"\\" + c.olderName), c.installed) << first.log;

    const UpdaterRun second = RunUpdater();
    EXPECT_EQ(second.exitCode, 0u);
    EXPECT_EQ(FileContent(kData + L"\\" + c.olderName), c.installed) << second.log;
    EXPECT_FALSE(qotest::PathExists(older));
    EXPECT_FALSE(StagingRecordDigestExists());
  }
}

// The record goes last and only with everything else: a program holding the versions file or the
// record file itself at the settling keeps the record trusted, so a later run finishes the job
// once it lets go.
TEST_F(RecordedProgressTest, AFileHeldAtTheSettlingKeepsTheRecordForALaterRun) {
  // Read by the run all the same; the record's own swap then fails too, so its mark waits.
  const struct {
    std::wstring held;
    bool marked;
  } cases[] = {{kVersionsFile, true}, {kStagingRecordFile, false}};
  for (const auto& [held, marked] : cases) {
    SCOPED_TRACE(qotest::Narrow(held));
    ASSERT_TRUE(qotest::EndProductProcesses());
    ASSERT_TRUE(qotest::ResetMachineState());
    InstallLauncherStandIn(kX86);
    StageFile(L"1.1.3.3", kDataTree + L"new.bin", "new");
    WriteVersionsFile("1.1.3.3\r\n");
    ASSERT_TRUE(qotest::PutResumeCount(1));
    const UpdaterRun first = RunUpdaterWhileHeld(held, 60000, FILE_SHARE_READ);

    EXPECT_EQ(first.exitCode, 0u);
    EXPECT_EQ(FileContent(kData + L"\\new.bin"), "new");
    EXPECT_TRUE(StagingRecordDigestExists()) << first.log;
    EXPECT_EQ(RecordText().find("done 1.1.3.3\r\n") != std::string::npos, marked) << RecordText();

    const UpdaterRun released = RunUpdater();
    EXPECT_EQ(released.exitCode, 0u);
    EXPECT_FALSE(qotest::PathExists(kVersionsFile)) << released.log;
    EXPECT_FALSE(qotest::PathExists(kStagingRecordFile)) << released.log;
    EXPECT_FALSE(StagingRecordDigestExists());
    EXPECT_FALSE(qotest::ResumeCount().has_value());
  }
}

}  // namespace
}  // namespace qoutest
