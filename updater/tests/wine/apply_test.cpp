// Staged versions applied by Patchrun.exe: order, moves, folders, the versions file.
#include "updater_fixture.h"

namespace qoutest {
namespace {

using ApplyTest = UpdaterMachineTest;

const std::wstring kProgramTree = L"Program Files\\Quelto Player\\";
const std::wstring kDataTree = L"ProgramData\\Quelto Player\\";

bool IsHidden(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

TEST_F(ApplyTest, TwoVersionsApplyInFileOrderListThenDataThenProgram) {
  PutFile(kX86 + L"\\readme.txt", "old");
  PutFile(kX86 + L"\\bin\\old.dll", "old");
  ASSERT_TRUE(qotest::CreateFolders(kData + L"\\runtime"));
  InstallLauncherStandIn(kX86);
  StageFile(L"1.1.3.3", kDataTree + L"music\\song.bin", "song3");
  StageFile(L"1.1.3.3", kProgramTree + L"readme.txt", "v3");
  StageFile(L"1.1.3.3", kProgramTree + L"bin\\a.dll", "a3");
  WriteDeletionList("1.1.3.3", {"Program Files\\Quelto Player\\bin\\old.dll"});
  StageFile(L"1.1.3.4", kDataTree + L"music\\song.bin", "song4");
  StageFile(L"1.1.3.4", kProgramTree + L"readme.txt", "v4");
  StageFile(L"1.1.3.4", kProgramTree + L"plugins\\p.dll", "p4");
  // Retires what the first version installed: only works if that version came first.
  WriteDeletionList("1.1.3.4", {"Program Files/Quelto Player/bin/a.dll"});
  WriteVersionsFile("1.1.3.3\r\n1.1.3.4\r\n");
  // An update the launcher has resumed once: a clean finish ends the count.
  ASSERT_TRUE(qotest::PutResumeCount(1));

  const UpdaterRun run = RunUpdater();

  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(FileContent(kX86 + L"\\readme.txt"), "v4");
  EXPECT_EQ(FileContent(kData + L"\\music\\song.bin"), "song4");
  EXPECT_EQ(FileContent(kX86 + L"\\plugins\\p.dll"), "p4");
  EXPECT_FALSE(qotest::PathExists(kX86 + L"\\bin\\a.dll"));
  EXPECT_FALSE(qotest::PathExists(kX86 + L"\\bin\\old.dll"));
  for (const wchar_t* leftover : {L"\\mz_1.1.3.3_deletes.txt", L"\\mz_1.1.3.4_deletes.txt", L"\\mz_versions.txt"})
    EXPECT_FALSE(qotest::PathExists(kTemp + leftover)) << qotest::Narrow(leftover);
  EXPECT_FALSE(qotest::ResumeCount().has_value());
  // Only folders that never held a file directly stay behind, for the launcher's clean-up.
  EXPECT_EQ(FilesBelow(VersionFolder(L"1.1.3.3")), 0);
  EXPECT_EQ(FilesBelow(VersionFolder(L"1.1.3.4")), 0);
  EXPECT_TRUE(IsHidden(kData + L"\\runtime"));

  EXPECT_TRUE(AppearInOrder(
      run.log,
      {"Update Version : 1.1.3.3", "PATH : C:\\Windows\\Temp\\1.1.3.3 \r", "Update Version : 1.1.3.4",
       "PATH : C:\\Windows\\Temp\\1.1.3.4 \r", " Number of files : 6 \r",
       "delete [Program Files\\Quelto Player\\bin\\old.dll]",
       "[Updater] DataDir(C:\\Windows\\Temp\\1.1.3.3\\ProgramData\\Quelto Player) .... start!!",
       "[Updater] DataDir(C:\\Windows\\Temp\\1.1.3.3\\ProgramData\\Quelto Player) .... end!!",
       " --- directory is removed(C:\\Windows\\Temp\\1.1.3.3\\ProgramData)",
       "[Updater] ProgramDir(C:\\Windows\\Temp\\1.1.3.3\\Program Files\\Quelto Player) .... start!!",
       "[Updater] ProgramDir(C:\\Windows\\Temp\\1.1.3.3\\Program Files\\Quelto Player) .... end!!",
       " --- directory is removed(C:\\Windows\\Temp\\1.1.3.3\\Program Files)",
       " --- directory is removed(C:\\Windows\\Temp\\1.1.3.3)", "delete [Program Files/Quelto Player/bin/a.dll]",
       "[Updater] DataDir(C:\\Windows\\Temp\\1.1.3.4\\ProgramData\\Quelto Player) .... start!!",
       "[Updater] ProgramDir(C:\\Windows\\Temp\\1.1.3.4\\Program Files\\Quelto Player) .... start!!",
       " --- directory is removed(C:\\Windows\\Temp\\1.1.3.4)", "ProgressBar : 6/6"}))
      << run.log;
  // An existing folder is not created again; a new one once.
  EXPECT_EQ(CountOccurrences(run.log, "directory created (C:\\Program Files (x86)\\Quelto Player\\bin)"), 0);
  EXPECT_EQ(CountOccurrences(run.log, "directory created (C:\\Program Files (x86)\\Quelto Player\\plugins)"), 1);
  EXPECT_EQ(CountOccurrences(run.log, "directory created (C:\\ProgramData\\Quelto Player\\music)"), 1);
  // Each version in its turn: the first version's readme.txt and song.bin go in, and the second's
  // replace them; nothing is dropped on an ordinary run.
  EXPECT_TRUE(
      AppearInOrder(run.log, {"1.1.3.3\\ProgramData\\Quelto Player\\music\\song.bin)", "   --- file is replaced\r",
                              "1.1.3.4\\ProgramData\\Quelto Player\\music\\song.bin)", "   -- old file is removed\r",
                              "   --- file is replaced\r"}))
      << run.log;
  EXPECT_EQ(CountOccurrences(run.log, "dropped"), 0) << run.log;
  EXPECT_EQ(CountOccurrences(run.log, "   -- old file is removed\r"), 3) << run.log;

  const std::optional<std::wstring> started = LauncherStartRecord(kX86, 5000);
  ASSERT_TRUE(started.has_value());
  EXPECT_EQ(*started, L"\"C:\\Program Files (x86)\\Quelto Player\\qolauncher.exe\"");
}

TEST_F(ApplyTest, ProgramTreeExecutablesGoThroughTmpAndDataTreeExecutablesDoNot) {
  PutFile(kX86 + L"\\app.exe", "old app");
  PutFile(kData + L"\\tools\\helper.exe", "old helper");
  const std::wstring stagedApp = StageFile(L"1.1.3.3", kProgramTree + L"app.exe", "new app");
  StageFile(L"1.1.3.3", kProgramTree + L"x.exe.config", "config");
  StageFile(L"1.1.3.3", kProgramTree + L"Tool.Exe", "tool");
  StageFile(L"1.1.3.3", kDataTree + L"tools\\helper.exe", "new helper");
  StageFile(L"1.1.3.3", kDataTree + L"tools\\fresh.exe", "fresh");
  WriteVersionsFile("1.1.3.3\r\n");

  const UpdaterRun run = RunUpdater();

  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(FileContent(kX86 + L"\\app.exe"), "new app");
  EXPECT_EQ(FileContent(kX86 + L"\\x.exe.config"), "config");
  EXPECT_EQ(FileContent(kX86 + L"\\Tool.Exe"), "tool");
  EXPECT_EQ(FileContent(kData + L"\\tools\\helper.exe"), "new helper");
  EXPECT_EQ(FileContent(kData + L"\\tools\\fresh.exe"), "fresh");
  EXPECT_FALSE(qotest::PathExists(stagedApp));
  for (const std::wstring& tmp : {kX86 + L"\\app.exe.tmp", kX86 + L"\\x.exe.config.tmp",
                                  kData + L"\\tools\\helper.exe.tmp", kData + L"\\tools\\fresh.exe.tmp"})
    EXPECT_FALSE(qotest::PathExists(tmp)) << qotest::Narrow(tmp);
  EXPECT_TRUE(AppearInOrder(run.log, {"app.exe)\r", "   -- old file is removed\r",
                                      "   --- file is replaced to TEMP("
                                      "C:\\Program Files (x86)\\Quelto Player\\app.exe.tmp)\r",
                                      "   --- file is replaced\r"}))
      << run.log;
  EXPECT_EQ(
      CountOccurrences(run.log, "file is replaced to TEMP(C:\\Program Files (x86)\\Quelto Player\\x.exe.config.tmp)"),
      1);
  EXPECT_EQ(CountOccurrences(run.log, "Tool.Exe.tmp"), 0);
  // Only the program tree's executables take the temporary name.
  EXPECT_EQ(CountOccurrences(run.log, "TEMP(C:\\ProgramData"), 0) << run.log;
  EXPECT_TRUE(AppearInOrder(run.log, {"helper.exe)\r", "   -- old file is removed\r", "   --- file is replaced\r"}))
      << run.log;
  EXPECT_TRUE(AppearInOrder(run.log, {"fresh.exe)\r", "   --- file is replaced\r"})) << run.log;
}

// The identity of a file (volume and file index; the inode under Wine): a rename keeps it, a copy
// makes a new one.
struct FileIdentity {
  DWORD volume = 0;
  DWORD high = 0;
  DWORD low = 0;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(const std::wstring& path) {
  const qotest::UniqueHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.Valid() || !GetFileInformationByHandle(file.Get(), &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

TEST_F(ApplyTest, EveryInstalledFileIsANewFileNotTheStagedOne) {
  // A staged file keeps whatever permissions its stager gave it; only a file the updater creates
  // in the destination folder takes that folder's.
  const struct {
    std::wstring staged;  // below the version folder
    std::wstring installed;
    bool olderInstalled;
  } files[] = {
      {kDataTree + L"music\\song.bin", kData + L"\\music\\song.bin", true},
      {kDataTree + L"fresh.dat", kData + L"\\fresh.dat", false},
      {kDataTree + L"tools\\helper.exe", kData + L"\\tools\\helper.exe", true},
      {kProgramTree + L"bin\\player.dll", kX86 + L"\\bin\\player.dll", true},
      {kProgramTree + L"new.dll", kX86 + L"\\new.dll", false},
      {kProgramTree + L"app.exe", kX86 + L"\\app.exe", true},
      {kProgramTree + L"tools\\fresh.exe", kX86 + L"\\tools\\fresh.exe", false},
  };
  std::vector<FileIdentity> stagedIdentities;
  for (const auto& f : files) {
    if (f.olderInstalled) PutFile(f.installed, "old");
    const std::optional<FileIdentity> identity = IdentityOf(StageFile(L"1.1.3.3", f.staged, "new"));
    ASSERT_TRUE(identity.has_value());
    stagedIdentities.push_back(*identity);
  }
  WriteVersionsFile("1.1.3.3\r\n");

  const UpdaterRun run = RunUpdater();

  EXPECT_EQ(run.exitCode, 0u);
  for (size_t i = 0; i < std::size(files); ++i) {
    SCOPED_TRACE(qotest::Narrow(files[i].installed));
    EXPECT_EQ(FileContent(files[i].installed), "new");
    const std::optional<FileIdentity> installed = IdentityOf(files[i].installed);
    ASSERT_TRUE(installed.has_value());
    EXPECT_FALSE(*installed == stagedIdentities[i]);
    EXPECT_FALSE(qotest::PathExists(files[i].installed + L".tmp"));
  }
  EXPECT_EQ(FilesBelow(VersionFolder(L"1.1.3.3")), 0);
  EXPECT_EQ(CountOccurrences(run.log, "FAIL"), 0) << run.log;
}

TEST_F(ApplyTest, LinksBelowTheDataFolderAreNeitherEnteredNorDeletedThrough) {
  // A Unix symbolic link stands in for a junction a user made in the data folder.
  const std::wstring outside = L"C:\\qo_outside";
  RemoveAfterTest(outside);
  PutFile(outside + L"\\victim.txt", "victim");
  PutFile(outside + L"\\deep\\victim.txt", "victim");
  ASSERT_TRUE(qotest::CreateFolders(kX86));
  ASSERT_TRUE(qotest::CreateFolders(kData));
  PutFile(outside + L"\\file.txt", "victim");
  const UnixFolderLink link(kData + L"\\music", outside);
  ASSERT_TRUE(link.Made());
  // Links to a file: one a deletion list names, one where a copy's temporary name goes.
  const UnixFolderLink fileLink(kData + L"\\linked.txt", outside + L"\\file.txt");
  ASSERT_TRUE(fileLink.Made());
  const UnixFolderLink tmpLink(kData + L"\\other.dat.tmp", outside + L"\\file.txt");
  ASSERT_TRUE(tmpLink.Made());
  StageFile(L"1.1.3.3", kDataTree + L"other.dat", "planted");
  StageFile(L"1.1.3.3", kDataTree + L"music\\victim.txt", "planted");
  StageFile(L"1.1.3.3", kDataTree + L"music\\new.bin", "planted");
  StageFile(L"1.1.3.3", kDataTree + L"plain.dat", "plain");
  WriteDeletionList("1.1.3.3", {"ProgramData\\Quelto Player\\music\\victim.txt",
                                "ProgramData\\Quelto Player\\music\\deep\\victim.txt",
                                "ProgramData\\Quelto Player\\music", "ProgramData\\Quelto Player\\linked.txt"});
  WriteVersionsFile("1.1.3.3\r\n");

  const UpdaterRun run = RunUpdater();

  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(FileContent(outside + L"\\victim.txt"), "victim");
  EXPECT_EQ(FileContent(outside + L"\\deep\\victim.txt"), "victim");
  EXPECT_FALSE(qotest::PathExists(outside + L"\\new.bin"));
  EXPECT_EQ(FileContent(outside + L"\\file.txt"), "victim");
  EXPECT_EQ(FilesBelow(outside), 3);
  EXPECT_EQ(FileContent(kData + L"\\plain.dat"), "plain");
  EXPECT_TRUE(qotest::PathExists(kData + L"\\music")) << "the link itself stays";
  EXPECT_EQ(CountOccurrences(run.log, ", result(0)"), 0) << run.log;
  // music\victim.txt is staged by the same version: its entry waits for the copy, which the link
  // then refuses.
  EXPECT_EQ(CountOccurrences(run.log, ", result(-1)"), 3) << run.log;
  EXPECT_EQ(CountOccurrences(run.log,
                             " remove: ProgramData\\Quelto Player\\music\\victim.txt skipped, "
                             "version(1.1.3.3) stages it\r"),
            1)
      << run.log;
  EXPECT_EQ(CountOccurrences(run.log,
                             "   --- destination is a reparse point, left alone "
                             "(C:\\ProgramData\\Quelto Player\\music)\r"),
            1)
      << run.log;
  EXPECT_TRUE(AppearInOrder(run.log, {"ProgressBar : 4/4"})) << run.log;
}

// Anyone may make a junction where they may make a folder: a data folder that is a link is moved
// aside (the decision is tested natively); Wine opens the link's target even when asked for the
// link, so there it stays, and nothing is written through it: the staged data stays staged.
TEST_F(ApplyTest, ADataFolderThatIsALinkTakesNoFiles) {
  const std::wstring elsewhere = L"Z:\\dev\\shm\\qo_volume_" + std::to_wstring(GetCurrentProcessId());
  qotest::RemoveTree(elsewhere);
  ASSERT_TRUE(qotest::CreateFolders(elsewhere + L"\\music"));
  PutFile(elsewhere + L"\\music\\song.bin", "old");
  ASSERT_TRUE(qotest::CreateFolders(L"C:\\ProgramData"));
  {
    const UnixFolderLink link(kData, elsewhere);
    ASSERT_TRUE(link.Made());
    StageFile(L"1.1.3.3", kDataTree + L"music\\song.bin", "song");
    StageFile(L"1.1.3.3", kDataTree + L"tools\\helper.exe", "helper");
    WriteVersionsFile("1.1.3.3\r\n");

    const UpdaterRun run = RunUpdater();

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(FileContent(elsewhere + L"\\music\\song.bin"), "old");
    EXPECT_FALSE(qotest::PathExists(elsewhere + L"\\tools"));
    EXPECT_FALSE(qotest::PathExists(elsewhere + L"\\Logs")) << "no log line through the link";
    EXPECT_EQ(FilesBelow(VersionFolder(L"1.1.3.3")), 2);
    EXPECT_TRUE(qotest::PathExists(kVersionsFile)) << "the version stays listed";
  }
  qotest::RemoveTree(elsewhere);
}

TEST_F(ApplyTest, StaleTmpOfAnEarlierRunIsNeverInstalled) {
  const struct {
    const char* name;
    bool installed;  // an older copy of the executable is in place
  } cases[] = {{"older copy installed", true}, {"first install", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qotest::ResetMachineState());
    if (c.installed) PutFile(kX86 + L"\\app.exe", "old app");
    PutFile(kX86 + L"\\app.exe.tmp", "stale");
    StageFile(L"1.1.3.3", kProgramTree + L"app.exe", "new app");
    WriteVersionsFile("1.1.3.3\r\n");

    const UpdaterRun run = RunUpdater();

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(FileContent(kX86 + L"\\app.exe"), "new app");
    EXPECT_FALSE(qotest::PathExists(kX86 + L"\\app.exe.tmp"));
    EXPECT_EQ(FilesBelow(VersionFolder(L"1.1.3.3")), 0);
    EXPECT_FALSE(qotest::PathExists(kVersionsFile));
  }
}

// Each installed folder is listed once, however many files go into it: listing it again per
// file makes installing n files cost n * n folder reads under Wine.
TEST_F(ApplyTest, EachDestinationFolderIsListedOnce) {
  constexpr int kFilesPerFolder = 12;
  ASSERT_TRUE(qotest::CreateFolders(kX86));
  for (int i = 0; i < kFilesPerFolder; ++i) {
    const std::wstring name = L"f" + std::to_wstring(i) + L".dat";
    // Half of them replace installed files, half are new.
    if (i % 2 == 0) PutFile(kData + L"\\music\\" + name, "old");
    StageFile(L"1.1.3.3", L"ProgramData\\Quelto Player\\" + name, "top");
    StageFile(L"1.1.3.3", L"ProgramData\\Quelto Player\\music\\" + name, "music");
    StageFile(L"1.1.3.3", kProgramTree + L"bin\\" + name, "bin");
  }
  WriteVersionsFile("1.1.3.3\r\n");

  const UpdaterRun run = RunSteppedUpdater(0);

  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(FilesBelow(kData + L"\\music"), kFilesPerFolder);
  EXPECT_EQ(FileContent(kX86 + L"\\bin\\f11.dat"), "bin");
  EXPECT_FALSE(qotest::PathExists(kVersionsFile));
  for (const char* folder : {"C:\\ProgramData\\Quelto Player", "C:\\ProgramData\\Quelto Player\\music",
                             "C:\\Program Files (x86)\\Quelto Player", "C:\\Program Files (x86)\\Quelto Player\\bin"}) {
    EXPECT_EQ(CountOccurrences(run.log, std::string("[seam] destination folder listed (") + folder + ")\r"), 1)
        << folder << "\n"
        << run.log;
  }
  EXPECT_EQ(CountOccurrences(run.log, "[seam] destination folder listed ("), 4) << run.log;
}

TEST_F(ApplyTest, ProgramTreeGoesToTheX86FolderOnly) {
  // Only the 64-bit folder is installed: its launcher is not restarted and no x86 folder is made.
  PutFile(kNative + L"\\old.dll", "old");
  InstallLauncherStandIn(kNative);
  const std::wstring staged = StageFile(L"1.1.3.3", kProgramTree + L"bin\\new.dll", "new");
  WriteDeletionList("1.1.3.3", {"Program Files\\Quelto Player\\old.dll"});
  WriteVersionsFile("1.1.3.3\r\n");

  const UpdaterRun run = RunUpdater();

  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_FALSE(qotest::PathExists(kX86));
  EXPECT_EQ(FileContent(staged), "new");
  EXPECT_FALSE(qotest::PathExists(kNative + L"\\bin\\new.dll"));
  EXPECT_TRUE(AppearInOrder(
      run.log, {" remove: C:\\Program Files\\Quelto Player\\old.dll, result(0)",
                "   -- directory create FAIL(C:\\Program Files (x86)\\Quelto Player\\bin) reason(3)",
                "  -- program -f(1/1) (C:\\Windows\\Temp\\1.1.3.3\\Program Files\\Quelto Player\\bin\\new.dll)",
                "   --- file is replace FAIL (3)"}))
      << run.log;
  EXPECT_FALSE(qotest::PathExists(kNative + L"\\old.dll"));
  EXPECT_FALSE(LauncherStartRecord(kNative, 2000).has_value());
}

TEST_F(ApplyTest, EmptiedFoldersAreRemovedAndOthersLogged) {
  ASSERT_TRUE(qotest::CreateFolders(kX86));
  StageFile(L"1.1.3.3", kProgramTree + L"sub\\a.txt", "a");
  ASSERT_TRUE(qotest::CreateFolders(VersionFolder(L"1.1.3.3") + L"\\" + kProgramTree + L"sub\\empty"));
  StageFile(L"1.1.3.3", kProgramTree + L"sub2\\b.txt", "b");
  // A version with nothing staged still gets its folder removal attempted and logged.
  WriteVersionsFile("1.1.3.3\r\n1.1.3.5\r\n");

  const UpdaterRun run = RunUpdater();

  EXPECT_EQ(run.exitCode, 0u);
  const std::wstring stagedRoot = VersionFolder(L"1.1.3.3") + L"\\" + kProgramTree;
  EXPECT_FALSE(qotest::PathExists(stagedRoot + L"sub2"));
  EXPECT_TRUE(qotest::PathExists(stagedRoot + L"sub\\empty"));
  EXPECT_TRUE(qotest::PathExists(kX86 + L"\\sub\\empty"));
  EXPECT_EQ(FileContent(kX86 + L"\\sub2\\b.txt"), "b");
  EXPECT_EQ(
      CountOccurrences(run.log,
                       "  --- directory is removed(C:\\Windows\\Temp\\1.1.3.3\\Program Files\\Quelto Player\\sub2\\)"),
      1)
      << run.log;
  EXPECT_EQ(CountOccurrences(run.log,
                             "  --- directory is remove FAIL(C:\\Windows\\Temp\\1.1.3.3\\Program "
                             "Files\\Quelto Player\\sub\\) reason(145)"),
            1)
      << run.log;
  EXPECT_EQ(CountOccurrences(run.log, " --- directory is removed(C:\\Windows\\Temp\\1.1.3.5)"), 1);
  EXPECT_EQ(CountOccurrences(run.log, "[Updater] DataDir("), 0);
}

TEST_F(ApplyTest, VersionLinesNameOnlyFoldersDirectlyInTemp) {
  // Empty lines are skipped; anything that leaves the temp folder is refused, so bait trees
  // outside it stay where they are. A name with a blank is a folder, but no version the update
  // client stages: nobody recorded it, so it is skipped with its deletion list.
  const std::wstring spaced = StageFile(L" 1.1.3.3", kDataTree + L"space.txt", "spaced");
  RemoveAfterTest(L"C:\\Windows\\ProgramData");
  RemoveAfterTest(L"C:\\Windows\\1.1.3.9");
  const std::wstring bait1 = L"C:\\Windows\\ProgramData\\Quelto Player\\bait1.txt";
  const std::wstring bait2 = L"C:\\Windows\\1.1.3.9\\ProgramData\\Quelto Player\\bait2.txt";
  const std::wstring bait3 = StageFile(L"1.1.3.8", kDataTree + L"bait3.txt", "bait");
  PutFile(bait1, "bait");
  PutFile(bait2, "bait");
  // Without any program folder the deletion list is neither read nor deleted.
  const std::wstring list = WriteDeletionList(" 1.1.3.3", {"ProgramData\\Quelto Player\\x.txt"});
  WriteVersionsFile(" 1.1.3.3\r\n\r\n..\r\n..\\1.1.3.9\r\nC:\\Windows\\Temp\\1.1.3.8\r\n.\r\n");

  const UpdaterRun run = RunUpdater();

  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(FileContent(spaced), "spaced");
  EXPECT_FALSE(qotest::PathExists(kData + L"\\space.txt"));
  for (const std::wstring& bait : {bait1, bait2, bait3})
    EXPECT_EQ(FileContent(bait), "bait") << qotest::Narrow(bait);
  for (const wchar_t* name : {L"\\bait1.txt", L"\\bait2.txt", L"\\bait3.txt"})
    EXPECT_FALSE(qotest::PathExists(kData + name));
  EXPECT_TRUE(qotest::PathExists(list));
  EXPECT_TRUE(AppearInOrder(
      run.log, {"Update Version :  1.1.3.3\r\n \r", "PATH : C:\\Windows\\Temp\\ 1.1.3.3 \r", "Update Version : \r\n \r",
                " Number of files : 1 \r", "[Updater] version( 1.1.3.3) not recorded, skipped\r"}))
      << run.log;
  // Four refused lines, each refused when counting and when applying.
  EXPECT_EQ(CountOccurrences(run.log, "version line refused"), 8) << run.log;
  EXPECT_FALSE(qotest::PathExists(kVersionsFile));
}

}  // namespace
}  // namespace qoutest
