// Deletion lists: which installed files a version retires, and what is refused.
#include "updater_fixture.h"

namespace qoutest {
namespace {

using DeletionListTest = UpdaterMachineTest;

struct ListedCase {
  const char* entry;
  const wchar_t* file;     // file the entry names or threatens; nullptr: none
  bool removed;            // expected fate of that file
  const char* removeLine;  // expected " remove: ..." log text; nullptr: no remove line at all
};

// Both program folders exist: program entries act below the x86 one only.
const ListedCase kListedCases[] = {
    {"Program Files/Quelto Player/bin/old.dll", L"C:\\Program Files (x86)\\Quelto Player\\bin\\old.dll", true,
     " remove: C:\\Program Files (x86)\\Quelto Player\\bin\\old.dll, result(0)"},
    {"ProgramData\\Quelto Player\\music\\a.bin", L"C:\\ProgramData\\Quelto Player\\music\\a.bin", true,
     " remove: C:\\ProgramData\\Quelto Player\\music\\a.bin, result(0)"},
    {"Program Files\\Quelto Player\\ProgramData\\x.txt", L"C:\\Program Files (x86)\\Quelto Player\\ProgramData\\x.txt",
     true, " remove: C:\\Program Files (x86)\\Quelto Player\\ProgramData\\x.txt, result(0)"},
    {"Windows\\system.ini", nullptr, false, nullptr},
    {"ProgramData\\Quelto Player\\music\\missing.bin", nullptr, false,
     " remove: C:\\ProgramData\\Quelto Player\\music\\missing.bin, result(-1)"},
    {"Program Files\\Quelto Player\\bin", L"C:\\Program Files (x86)\\Quelto Player\\bin\\keep.dll", false,
     " remove: C:\\Program Files (x86)\\Quelto Player\\bin, result(-1)"},
    // Leaving the folder: refused, logged like a failed removal.
    {"ProgramData\\Quelto Player\\..\\victim1.txt", L"C:\\ProgramData\\victim1.txt", false,
     " remove: C:\\ProgramData\\Quelto Player\\..\\victim1.txt, result(-1)"},
    {"Program Files\\Quelto Player\\..\\..\\victim2.txt", L"C:\\victim2.txt", false,
     " remove: C:\\Program Files (x86)\\Quelto Player\\..\\..\\victim2.txt, result(-1)"},
    {"ProgramData/Quelto Player/music/../../../victim3.txt", L"C:\\victim3.txt", false,
     " remove: C:\\ProgramData\\Quelto Player\\music\\..\\..\\..\\victim3.txt, result(-1)"},
    {"ProgramData\\Quelto Player\\C:\\victim4.txt", L"C:\\victim4.txt", false,
     " remove: C:\\ProgramData\\Quelto Player\\C:\\victim4.txt, result(-1)"},
    {"ProgramData\\Quelto Player\\\\victim5.txt", L"C:\\ProgramData\\Quelto Player\\victim5.txt", false,
     " remove: C:\\ProgramData\\Quelto Player\\\\victim5.txt, result(-1)"},
};

TEST_F(DeletionListTest, RemovesListedFilesInsideTheProductFoldersOnly) {
  for (const wchar_t* outside :
       {L"C:\\ProgramData\\victim1.txt", L"C:\\victim2.txt", L"C:\\victim3.txt", L"C:\\victim4.txt"})
    RemoveAfterTest(outside);
  PutFile(kNative + L"\\bin\\old.dll", "native");
  for (const ListedCase& c : kListedCases) {
    if (c.file != nullptr) PutFile(c.file, "x");
  }
  StageFile(L"1.1.3.3", L"ProgramData\\Quelto Player\\marker.txt", "m");
  std::vector<std::string> lines;
  for (const ListedCase& c : kListedCases)
    lines.push_back(c.entry);
  lines.insert(lines.begin() + 3, "");
  const std::wstring list = WriteDeletionList("1.1.3.3", lines);
  WriteVersionsFile("1.1.3.3\r\n");

  std::string output;
  const UpdaterRun run = RunUpdaterCapturingOutput(output);

  EXPECT_EQ(run.exitCode, 0u);
  for (const ListedCase& c : kListedCases) {
    SCOPED_TRACE(c.entry);
    if (c.file != nullptr) {
      EXPECT_NE(qotest::PathExists(c.file), c.removed);
    }
    const std::string deleteLine = std::string("delete [") + c.entry + "]";
    if (c.removeLine != nullptr) {
      EXPECT_TRUE(AppearInOrder(run.log, {c.removeLine, deleteLine})) << run.log;
    }
    EXPECT_EQ(CountOccurrences(run.log, deleteLine), 1);
  }
  EXPECT_EQ(CountOccurrences(run.log, " remove: "), 10);
  EXPECT_EQ(CountOccurrences(run.log, "delete []"), 0);
  EXPECT_EQ(FileContent(kNative + L"\\bin\\old.dll"), "native");
  EXPECT_FALSE(qotest::PathExists(list));
  EXPECT_EQ(FileContent(kData + L"\\marker.txt"), "m");
  // Standard output: every line, the empty one too; program entries without their result.
  EXPECT_TRUE(AppearInOrder(output, {" delete_files:C:\\Windows\\Temp\\mz_1.1.3.3_deletes.txt\r",
                                     "file: Program Files/Quelto Player/bin/old.dll\r",
                                     " remove: C:\\Program Files (x86)\\Quelto Player\\bin\\old.dll\r",
                                     " remove: C:\\ProgramData\\Quelto Player\\music\\a.bin, result(0)\r", "file: \r",
                                     "file: Windows\\system.ini\r"}))
      << output;
}

TEST_F(DeletionListTest, MissingListIsReportedOnStandardOutputOnly) {
  ASSERT_TRUE(qotest::CreateFolders(kX86));
  StageFile(L"1.1.3.3", L"ProgramData\\Quelto Player\\marker.txt", "m");
  WriteVersionsFile("1.1.3.3\r\n");

  std::string output;
  const UpdaterRun run = RunUpdaterCapturingOutput(output);

  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_NE(output.find(" no such file(C:\\Windows\\Temp\\mz_1.1.3.3_deletes.txt) \r"), std::string::npos) << output;
  EXPECT_EQ(CountOccurrences(run.log, "delete ["), 0);
  EXPECT_EQ(CountOccurrences(run.log, " remove: "), 0);
}

// Another program holds a retired file across a whole run: the removal waits within the run's
// budget, then the version keeps its line and its list although nothing of it is staged any
// more; once released, the next run removes the file and consumes list and versions file.
// A read-only retired file is no held file: it goes at once.
TEST_F(DeletionListTest, AHeldListedFileKeepsItsVersionAndListUntilReleased) {
  InstallLauncherStandIn(kX86);
  const std::wstring held = kX86 + L"\\bin\\old.dll";
  const std::wstring readOnly = kData + L"\\music\\old.bin";
  PutFile(held, "old");
  PutFile(readOnly, "old");
  ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  StageFile(L"1.1.3.3", L"ProgramData\\Quelto Player\\new.dat", "new");
  const std::wstring list = WriteDeletionList(
      "1.1.3.3", {"Program Files\\Quelto Player\\bin\\old.dll", "ProgramData\\Quelto Player\\music\\old.bin"});
  WriteVersionsFile("1.1.3.3\r\n");
  ASSERT_TRUE(qotest::PutResumeCount(0));
  // Opened without sharing, as another program holds a file it uses.
  qotest::UniqueHandle holder(CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.Valid());

  const UpdaterRun heldRun = RunUpdater(60000);
  holder.Reset();

  EXPECT_EQ(heldRun.exitCode, 0u);
  EXPECT_EQ(FileContent(held), "old");
  EXPECT_FALSE(qotest::PathExists(readOnly));
  EXPECT_EQ(FileContent(kData + L"\\new.dat"), "new");
  EXPECT_EQ(FilesBelow(VersionFolder(L"1.1.3.3")), 0);
  EXPECT_TRUE(qotest::PathExists(list));
  EXPECT_EQ(FileContent(kVersionsFile), "1.1.3.3\r\n");
  EXPECT_EQ(qotest::ResumeCount(), 0u);
  EXPECT_EQ(CountOccurrences(heldRun.log, "   --- file is in use, retrying ("), 1) << heldRun.log;
  EXPECT_TRUE(
      AppearInOrder(heldRun.log, {"   --- file is in use, retrying (32)\r",
                                  " remove: C:\\Program Files (x86)\\Quelto Player\\bin\\old.dll, result(-1)\r",
                                  " remove: C:\\ProgramData\\Quelto Player\\music\\old.bin, result(0)\r",
                                  "[Updater] deletion list kept, a listed file is in use "
                                  "(C:\\Windows\\Temp\\mz_1.1.3.3_deletes.txt)\r",
                                  "[Updater] version(1.1.3.3) keeps its deletion list, left in the versions file\r"}))
      << heldRun.log;

  const UpdaterRun released = RunUpdater();

  EXPECT_EQ(released.exitCode, 0u);
  EXPECT_FALSE(qotest::PathExists(held));
  EXPECT_FALSE(qotest::PathExists(list));
  EXPECT_FALSE(qotest::PathExists(kVersionsFile));
  EXPECT_FALSE(qotest::ResumeCount().has_value());
  EXPECT_EQ(FileContent(kData + L"\\new.dat"), "new");
  // Nothing of the version is staged any more: the run waits for its list all the same. Removed
  // in the first run, the other file is not found now, and that is no reason to keep the list.
  const std::string secondRun = released.log.substr(released.log.rfind("Start QOUpdater"));
  EXPECT_TRUE(AppearInOrder(secondRun, {" Number of files : 0 \r",
                                        " remove: C:\\Program Files (x86)\\Quelto Player\\bin\\old.dll, result(0)\r",
                                        " remove: C:\\ProgramData\\Quelto Player\\music\\old.bin, result(-1)\r"}))
      << secondRun;
  EXPECT_EQ(CountOccurrences(secondRun, "in use"), 0) << secondRun;
}

}  // namespace
}  // namespace qoutest
