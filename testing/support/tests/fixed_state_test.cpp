/*
 * Tests the machine-wide resets that MACHINE tests run between cases. ResetStagingArea takes only
 * staging-named entries out of the temp folder, and ResetMachineState removes product folders and
 * registry values. The reset also removes links left behind without following them, and ends
 * players started under any letter case. Each test seeds state, runs a reset, checks what remains
 * and removes the survivors itself. The fixture resets the machine before and after every test.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include "support_fixtures.h"

namespace qotest {
namespace {

TEST_F(MachineStateTest, ResetClearsTheStagingAreaOnly) {
  const std::wstring temp = std::wstring(kTempFolder) + L"\\";
  // Each row names one entry directly in the temp folder and whether the reset must remove it. The
  // upper-case rows demand a match that ignores letter case. Names that only resemble staging
  // names, such as a .old suffix or an x before a version, must stay.
  const struct {
    const wchar_t* entry;
    const wchar_t* inside;  // a file below the entry; "" for a file of its own
    bool staging;
  } cases[] = {
      {L"mz_pid.txt", L"", true},
      {L"MZ_VERSIONS.TXT", L"", true},
      {L"mz_1.1.3.3_deletes.txt", L"", true},
      {L"qol_pid.txt", L"", true},
      {L"patchrun.EXE", L"", true},
      {L"Patchrun.exe_aside_0123456789abcdef", L"\\e.txt", true},
      {L"mivo_player.url", L"", true},
      {L"1.1.3.3", L"\\Program Files\\a.txt", true},
      {L"1.1.3.2_backup", L"\\b.txt", true},
      {L"1.1.3.3.tar", L"", true},
      {L"1.1.3", L"\\c.txt", true},
      {L"keep-me.txt", L"", false},
      {L"wine_setup.log", L"", false},
      {L"Patchrun.exe.old", L"", false},
      {L"x1.1.3.3", L"\\d.txt", false},
  };
  for (const auto& c : cases) {
    // WriteWholeFile creates the folders on the way, so a row with an inside path yields a folder
    // entry rather than a file.
    ASSERT_TRUE(WriteWholeFile(temp + c.entry + c.inside, "x")) << Narrow(c.entry);
  }
  // A read-only entry checks that the reset still removes it.
  SetFileAttributesW((temp + L"mz_pid.txt").c_str(), FILE_ATTRIBUTE_READONLY);

  EXPECT_TRUE(ResetStagingArea());
  for (const auto& c : cases) {
    // An entry should survive exactly when it is not staging; survivors are removed here so the
    // next test starts with an empty temp folder.
    EXPECT_EQ(PathExists(temp + c.entry), !c.staging) << Narrow(c.entry);
    RemoveTree(temp + c.entry);
  }
  // The reset empties the temp folder but keeps the folder itself.
  EXPECT_TRUE(IsFolder(kTempFolder));
}

TEST_F(MachineStateTest, ResetRemovesProductFoldersAndKeys) {
  // A dated log two levels down shows that the whole data folder goes, not only its top level.
  const std::wstring logs = std::wstring(kDataFolder) + L"\\Logs\\Launcher_20240917.txt";
  ASSERT_TRUE(WriteWholeFile(logs, "line"));
  ASSERT_TRUE(WriteWholeFile(std::wstring(kProgramFolderX86) + L"\\qolauncher.exe", "MZ"));
  ASSERT_TRUE(WriteWholeFile(std::wstring(kProgramFolder) + L"\\Patchrun.exe", "MZ"));
  ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, kUserKey, L"DisplayVersion", L"1.1.3.3"));
  ASSERT_TRUE(SetRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion", L"1.0"));
  ASSERT_TRUE(SetRegistryString(HKEY_LOCAL_MACHINE, kMachineKey, L"StagingRecord", std::wstring(64, L'0')));

  // The three folders must be gone afterwards, and all three values must read as missing, whether
  // the value or its whole key was deleted.
  EXPECT_TRUE(ResetMachineState());
  for (const wchar_t* folder : {kDataFolder, kProgramFolderX86, kProgramFolder}) {
    EXPECT_FALSE(PathExists(std::wstring(folder))) << Narrow(folder);
  }
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kUserKey, L"DisplayVersion"), std::nullopt);
  EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), std::nullopt);
  EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kMachineKey, L"StagingRecord"), std::nullopt);
}

// What a failed case may leave: links made on the Unix side (as a stranger's junctions), some
// whose target has gone. The reset removes them as links, never entering one, so the next set-up
// starts clean.
TEST_F(MachineStateTest, ResetRemovesLinksLeftBehindWithoutEnteringThem) {
  const std::wstring data = kDataFolder;
  const std::wstring temp = kTempFolder;
  // Targets lie outside every product folder, so a reset that walked into a link would change
  // files the checks below can still read.
  const std::wstring outside = MakeScratchFolder(L"link-targets");
  const struct {
    std::wstring link;
    bool dangling;  // its target removed before the reset
  } cases[] = {
      {data + L"\\gone-target", true},
      {data + L"\\Logs", false},
      {std::wstring(kProgramFolderX86) + L"\\lib", true},
      {temp + L"\\9.9.9.9", false},
  };
  ASSERT_TRUE(CreateFolders(data));
  ASSERT_TRUE(CreateFolders(kProgramFolderX86));
  std::vector<std::unique_ptr<UnixFolderLink>> links;
  // For each row, the target gets a file and a link is made to it from a product or temp folder.
  // Dangling rows then lose their target. A link without a target is not listed, so only live
  // links are checked as listed.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::wstring target = outside + L"\\" + std::to_wstring(i);
    ASSERT_TRUE(WriteWholeFile(target + L"\\kept.txt", "not the reset's"));
    links.push_back(std::make_unique<UnixFolderLink>(cases[i].link, target));
    ASSERT_TRUE(links.back()->Made()) << Narrow(cases[i].link);
    if (cases[i].dangling) ASSERT_TRUE(RemoveTree(target));
    if (!cases[i].dangling) ASSERT_TRUE(Listed(cases[i].link)) << Narrow(cases[i].link);
  }

  EXPECT_TRUE(ResetMachineState());
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_FALSE(Listed(cases[i].link)) << Narrow(cases[i].link);
    // The live target's file still holding its text proves the link was removed without being
    // entered.
    if (!cases[i].dangling)
      EXPECT_EQ(ReadWholeFile(outside + L"\\" + std::to_wstring(i) + L"\\kept.txt"), "not the reset's")
          << "the reset entered " << Narrow(cases[i].link);
  }
  // Listed being false would also hold for a dangling link Wine hides, so making the folder afresh
  // proves the name is really free.
  for (const wchar_t* folder : {kDataFolder, kProgramFolderX86}) {
    EXPECT_FALSE(Listed(folder)) << Narrow(folder);
    EXPECT_TRUE(CreateFolders(folder)) << Narrow(folder) << ": the name is free again";
  }
  // The data folder itself a link whose target has gone.
  const std::wstring target = outside + L"\\data";
  ASSERT_TRUE(CreateFolders(target));
  UnixFolderLink dataLink(data, target);
  ASSERT_TRUE(dataLink.Made());
  ASSERT_TRUE(RemoveTree(target));
  // Here the product folder's own name is a link whose target is gone, so the reset has to free
  // the name itself.
  EXPECT_TRUE(ResetProductFolders());
  EXPECT_TRUE(CreateFolders(data)) << "the name is free again";
  // A second reset with nothing left to remove must still succeed.
  EXPECT_TRUE(ResetProductFolders());
  RemoveTree(outside);
}

TEST_F(MachineStateTest, ResetEndsPlayersLeftRunningInAnyLetterCase) {
  const std::wstring folder = kProgramFolderX86;
  TestProcess player = StartSleeperAt(folder + L"\\MivoPlayer.exe");
  // The lower-case copy under a version folder in temp shows that the search for players ignores
  // case and reaches beyond the program folder.
  TestProcess lower = StartSleeperAt(std::wstring(kTempFolder) + L"\\9.9.9.9\\mivoplayer.exe");
  ASSERT_TRUE(player.Started());
  ASSERT_TRUE(lower.Started());

  EXPECT_TRUE(ResetMachineState());
  // A zero wait passes only if the process has already ended, so both players must be gone by the
  // time the reset returns.
  EXPECT_TRUE(player.WaitForExit(0));
  EXPECT_TRUE(lower.WaitForExit(0));
  EXPECT_FALSE(PathExists(folder)) << "the folder of the ended player goes too";
}

}  // namespace
}  // namespace qotest
