// What the versions file holds after a run that could not apply everything.
#include "updater_fixture.h"

namespace qoutest {
namespace {

using VersionsFileTest = UpdaterMachineTest;

const std::wstring kDataTree = L"ProgramData\\Quelto Player\\";

TEST_F(VersionsFileTest, VersionsWithStagedFilesLeftAreKeptInOrder) {
  // An installed file where a staged folder must go: the staged files below it cannot move.
  PutFile(kData + L"\\sub", "file in the way");
  PutFile(kData + L"\\blk", "file in the way");
  StageFile(L"1.1.3.1", kDataTree + L"a.txt", "a");
  const std::wstring left2 = StageFile(L"1.1.3.2", kDataTree + L"sub\\x.dat", "x");
  StageFile(L"1.1.3.4", kDataTree + L"b.txt", "b");
  const std::wstring left5 = StageFile(L"1.1.3.5", kDataTree + L"blk\\y.dat", "y");
  // Files outside the two staged trees are never applied and keep nothing listed.
  StageFile(L"1.1.3.4", L"notes.txt", "never applied");
  WriteVersionsFile("1.1.3.1\r\n1.1.3.2\r\n1.1.3.3\r\n..\r\n1.1.3.4\r\n1.1.3.5\r\n");
  ASSERT_TRUE(qotest::PutResumeCount(2));
  // The rewrite's scratch name taken first by a stranger, as a link to a file elsewhere: neither
  // written nor deleted through.
  const std::wstring outside = L"C:\\qo_outside";
  RemoveAfterTest(outside);
  PutFile(outside + L"\\victim.txt", "victim");
  const UnixFolderLink planted(kTemp + L"\\mz_versions.new", outside + L"\\victim.txt");
  ASSERT_TRUE(planted.Made());

  const UpdaterRun run = RunUpdater();

  EXPECT_EQ(FileContent(outside + L"\\victim.txt"), "victim");

  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(FileContent(kData + L"\\a.txt"), "a");
  EXPECT_EQ(FileContent(kData + L"\\b.txt"), "b");
  EXPECT_EQ(FileContent(left2), "x");
  EXPECT_EQ(FileContent(left5), "y");
  EXPECT_EQ(FileContent(kVersionsFile), "1.1.3.2\r\n1.1.3.5\r\n");
  // Files went in place: the count of resumes in a row without progress starts again.
  EXPECT_EQ(qotest::ResumeCount(), 0u);
  EXPECT_TRUE(AppearInOrder(run.log, {"[Updater] version(1.1.3.2) keeps staged files, left in the versions file\r",
                                      "[Updater] version(1.1.3.5) keeps staged files, left in the versions file\r"}))
      << run.log;
  EXPECT_EQ(CountOccurrences(run.log, "keeps staged files"), 2) << run.log;
}

// The count is of resumes in a row that changed nothing: a run whose only change was a file its
// list retired made progress all the same, while one that changed nothing keeps the count.
TEST_F(VersionsFileTest, AListedRemovalAloneIsProgress) {
  const struct {
    const char* name;
    bool retiredFileThere;
    DWORD countAfter;
  } cases[] = {{"a listed file removed", true, 0}, {"nothing changed", false, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qotest::ResetMachineState());
    ASSERT_TRUE(qotest::CreateFolders(kX86));      // lists are applied only with the product installed
    PutFile(kData + L"\\sub", "file in the way");  // the staged sub\x.dat cannot move
    if (c.retiredFileThere) PutFile(kData + L"\\old.bin", "retired");
    StageFile(L"1.1.3.3", kDataTree + L"sub\\x.dat", "x");
    WriteDeletionList("1.1.3.3", {"ProgramData/Quelto Player/old.bin"});
    WriteVersionsFile("1.1.3.3\r\n");
    ASSERT_TRUE(qotest::PutResumeCount(2));

    const UpdaterRun run = RunUpdater();

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(qotest::PathExists(kData + L"\\old.bin"));
    EXPECT_EQ(FileContent(kVersionsFile), "1.1.3.3\r\n");
    EXPECT_EQ(qotest::ResumeCount(), c.countAfter) << run.log;
  }
}

TEST_F(VersionsFileTest, NewerVersionMakesTheOlderStagedCopyObsolete) {
  const struct {
    const char* name;
    std::vector<std::string> laterDeletions;
    const char* laterFile;  // the later version's own sub\x.dat; nullptr: none
    const char* dropped;    // how the first version's copy goes
  } cases[] = {
      // Tried in order first; once the later version's step is done, the older copy goes.
      {"later version installs the file",
       {"ProgramData\\Quelto Player\\sub"},
       "v2",
       "   --- older staged copy dropped ("},
      {"later version retires the file",
       {"ProgramData\\Quelto Player\\sub", "ProgramData\\Quelto Player\\sub\\x.dat"},
       nullptr,
       "   --- older staged copy dropped ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qotest::ResetMachineState());
    ASSERT_TRUE(qotest::CreateFolders(kX86));
    // The first version's sub\x.dat cannot move: a file named sub is in the way until the
    // second version's deletion list retires it.
    PutFile(kData + L"\\sub", "file in the way");
    const std::wstring older = StageFile(L"1.1.3.3", kDataTree + L"sub\\x.dat", "v1");
    WriteDeletionList("1.1.3.4", c.laterDeletions);
    StageFile(L"1.1.3.4", kDataTree + L"other.txt", "other");
    if (c.laterFile != nullptr) StageFile(L"1.1.3.4", kDataTree + L"sub\\x.dat", c.laterFile);
    WriteVersionsFile("1.1.3.3\r\n1.1.3.4\r\n");

    const UpdaterRun run = RunUpdater();

    EXPECT_EQ(run.exitCode, 0u);
    if (c.laterFile != nullptr)
      EXPECT_EQ(FileContent(kData + L"\\sub\\x.dat"), c.laterFile);
    else
      EXPECT_FALSE(qotest::PathExists(kData + L"\\sub\\x.dat"));
    // Otherwise a later run would install the first version's file over the second's result.
    EXPECT_FALSE(qotest::PathExists(older));
    EXPECT_FALSE(qotest::PathExists(kVersionsFile));
    EXPECT_EQ(CountOccurrences(run.log, c.dropped + qotest::Narrow(older) + ")\r"), 1) << run.log;
  }
}

}  // namespace
}  // namespace qoutest
