// Staged names and trees come from a package and the updater runs elevated: a name the code page
// cannot spell is placed through its wide path, under its own name and nowhere else; what lies
// behind a junction and what the path limits cannot take is refused before anything is changed
// for it.
#include "updater_fixture.h"

namespace qoutest {
namespace {

using StagedChecksTest = UpdaterMachineTest;

const std::wstring kProgramTree = L"Program Files\\Quelto Player\\";
const std::wstring kDataTree = L"ProgramData\\Quelto Player\\";

bool ConvertsExactly(const std::wstring& text) {
  BOOL usedDefault = FALSE;
  char narrow[MAX_PATH] = {};
  const int bytes =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, narrow, MAX_PATH, nullptr, &usedDefault);
  wchar_t back[MAX_PATH] = {};
  return bytes > 0 && !usedDefault && MultiByteToWideChar(CP_ACP, 0, narrow, -1, back, MAX_PATH) > 0 && text == back;
}

TEST_F(StagedChecksTest, NamesOutsideTheCodePageAreInstalledUnderTheirOwnNamesOnly) {
  // Full-width dots and backslash: best-fit conversion makes them "..\", which would name files
  // outside the product folder and outside the staged tree.
  const std::wstring climbing =
      L"\xFF0E\xFF0E\xFF3C"
      L"evil.txt";
  const std::wstring climbingFolder = L"\xFF0E\xFF0E";
  RemoveAfterTest(L"C:\\ProgramData\\evil.txt");
  RemoveAfterTest(L"C:\\ProgramData\\x.txt");
  PutFile(L"C:\\ProgramData\\evil.txt", "bait");
  PutFile(L"C:\\ProgramData\\x.txt", "bait");
  const std::wstring stagedFile = StageFile(L"1.1.3.3", kDataTree + climbing, "staged");
  const std::wstring stagedInFolder = StageFile(L"1.1.3.3", kDataTree + climbingFolder + L"\\x.txt", "staged");
  // Beside the staged tree, where the converted folder name would point.
  const std::wstring besideTree = StageFile(L"1.1.3.3", L"ProgramData\\x.txt", "outside");
  StageFile(L"1.1.3.3", kDataTree + L"plain.txt", "plain");
  const std::wstring latin = L"caf\u00e9.txt";
  if (ConvertsExactly(latin)) StageFile(L"1.1.3.3", kDataTree + latin, "latin");
  WriteVersionsFile("1.1.3.3\r\n");

  const UpdaterRun run = RunUpdater();

  ASSERT_FALSE(ConvertsExactly(climbing));
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(FileContent(L"C:\\ProgramData\\evil.txt"), "bait");
  EXPECT_EQ(FileContent(L"C:\\ProgramData\\x.txt"), "bait");
  EXPECT_EQ(FileContent(besideTree), "outside");
  // Installed, each under the very name it was staged with.
  EXPECT_EQ(FileContent(kData + L"\\" + climbing), "staged") << run.log;
  EXPECT_EQ(FileContent(kData + L"\\" + climbingFolder + L"\\x.txt"), "staged") << run.log;
  EXPECT_FALSE(qotest::PathExists(stagedFile));
  EXPECT_FALSE(qotest::PathExists(stagedInFolder));
  EXPECT_EQ(FileContent(kData + L"\\plain.txt"), "plain");
  if (ConvertsExactly(latin)) {
    EXPECT_EQ(FileContent(kData + L"\\" + latin), "latin");
  }
  EXPECT_EQ(CountOccurrences(run.log, "old file is remove"), 0) << run.log;
  EXPECT_FALSE(qotest::PathExists(kVersionsFile));
  EXPECT_FALSE(StagingRecordDigestExists());
}

TEST_F(StagedChecksTest, JunctionsAreNeitherCountedNorEnteredNorMoved) {
  const struct {
    const char* name;
    std::wstring link;         // below C:\Windows\Temp
    std::wstring secretBelow;  // below the link's target
    const char* logged;
  } cases[] = {
      {"inside the program tree", L"1.1.3.3\\" + kProgramTree + L"linked", L"secret.dll",
       "   --- reparse point left alone (C:\\Windows\\Temp\\1.1.3.3\\Program Files\\Quelto Player\\linked)\r"},
      {"the staged data folder", L"1.1.3.3\\ProgramData", L"Quelto Player\\secret.dll",
       "[Updater] C:\\Windows\\Temp\\1.1.3.3\\ProgramData\\Quelto Player lies behind a reparse point, left "
       "alone\r"},
      // Wine opens a link's target even when asked for the link: it cannot be moved aside there.
      {"the version folder", L"1.1.3.4", L"Program Files\\Quelto Player\\secret.dll",
       "[Updater] version folder(C:\\Windows\\Temp\\1.1.3.4) is a link, left alone (1920)\r"},
  };
  const std::wstring outside = L"C:\\qo_outside";
  RemoveAfterTest(outside);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qotest::ResetMachineState());
    ASSERT_TRUE(qotest::RemoveTree(outside));
    const std::wstring secret = outside + L"\\" + c.secretBelow;
    PutFile(secret, "secret");
    ASSERT_TRUE(qotest::CreateFolders(kX86));
    StageFile(L"1.1.3.3", kProgramTree + L"plain.dll", "plain");
    const std::wstring link = kTemp + L"\\" + c.link;
    ASSERT_TRUE(qotest::CreateFolders(link.substr(0, link.find_last_of(L'\\'))));
    // Recorded before the link is made: recording by hand refuses links.
    WriteVersionsFile("1.1.3.3\r\n1.1.3.4\r\n");
    const UnixFolderLink made(link, outside);
    ASSERT_TRUE(made.Made());

    const UpdaterRun run = RunUpdater();

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(FileContent(secret), "secret");
    EXPECT_EQ(FilesBelow(kX86), 1) << "only plain.dll";
    EXPECT_EQ(FileContent(kX86 + L"\\plain.dll"), "plain");
    EXPECT_EQ(FilesBelow(kData), FilesBelow(kData + L"\\Logs")) << "nothing but the log";
    EXPECT_NE(run.log.find(" Number of files : 1 \r"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find(c.logged), std::string::npos) << run.log;
    EXPECT_FALSE(qotest::PathExists(kVersionsFile));
  }
}

// A stranger swaps a recorded staged file for a link to a file of the same bytes elsewhere: the
// updater would otherwise move or delete that file through its handle.
TEST_F(StagedChecksTest, AStagedFileThatIsALinkIsNeitherPlacedNorDeleted) {
  const std::wstring outside = L"C:\\qo_outside";
  RemoveAfterTest(outside);
  const std::wstring secret = outside + L"\\same.dll";
  PutFile(secret, "same");
  ASSERT_TRUE(qotest::CreateFolders(kX86));
  const std::wstring staged = StageFile(L"1.1.3.3", kProgramTree + L"same.dll", "same");
  StageFile(L"1.1.3.3", kProgramTree + L"plain.dll", "plain");
  WriteVersionsFile("1.1.3.3\r\n");
  ASSERT_TRUE(DeleteFileW(staged.c_str()));
  {
    const UnixFolderLink swapped(staged, secret);
    ASSERT_TRUE(swapped.Made());

    const UpdaterRun run = RunUpdater();

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(FileContent(secret), "same") << run.log;
    EXPECT_FALSE(qotest::PathExists(kX86 + L"\\same.dll")) << run.log;
    EXPECT_EQ(FileContent(kX86 + L"\\plain.dll"), "plain");
  }
}

TEST_F(StagedChecksTest, PathsTheNarrowCallsCannotTakeAreRefusedBeforeAnythingIsDeleted) {
  const struct {
    const char* name;
    std::wstring relative;  // below both the staged data tree and the data folder
  } cases[] = {
      // Staged path 265 characters, installed path 244: only the staged side is over MAX_PATH.
      {"staged path over MAX_PATH", std::wstring(100, L'a') + L"\\" + std::wstring(100, L'b') + L"\\long_file.txt"},
      {"both over the narrow buffer",
       std::wstring(160, L'a') + L"\\" + std::wstring(160, L'b') + L"\\" + std::wstring(160, L'c') + L"\\deep.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qotest::ResetMachineState());
    const std::wstring installed = kData + L"\\" + c.relative;
    PutFile(installed, "old");
    const std::wstring staged = StageFile(L"1.1.3.3", kDataTree + c.relative, "new");
    StageFile(L"1.1.3.3", kDataTree + L"short.txt", "short");
    WriteVersionsFile("1.1.3.3\r\n");
    ASSERT_EQ(FileContent(staged), "new");
    ASSERT_EQ(FileContent(installed), "old");

    const UpdaterRun run = RunUpdater();

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(FileContent(installed), "old");
    EXPECT_EQ(FileContent(staged), "new");
    EXPECT_EQ(FileContent(kData + L"\\short.txt"), "short");
    EXPECT_EQ(CountOccurrences(run.log, "   --- path too long, file left in place (C:\\Windows\\Temp\\1.1.3.3"), 1)
        << run.log;
    EXPECT_EQ(CountOccurrences(run.log, "old file is remove"), 0) << run.log;
    EXPECT_TRUE(AppearInOrder(run.log, {" Number of files : 2 ", "ProgressBar : 2/2"})) << run.log;
    EXPECT_FALSE(qotest::PathExists(kVersionsFile));
  }
}

}  // namespace
}  // namespace qoutest
