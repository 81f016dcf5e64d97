#include <gtest/gtest.h>

#include "test_support.h"

namespace qotest {
namespace {

TEST(StagingEntryTest, NamesOfTheProgramsAreRecognised) {
  const struct {
    const wchar_t* name;
    bool staging;
  } cases[] = {
      {L"mz_pid.txt", true},
      {L"MZ_VERSIONS.TXT", true},
      {L"mz_1.1.3.3_deletes.txt", true},
      {L"qol_pid.txt", true},
      {L"Patchrun.exe", true},
      {L"patchrun.EXE", true},
      {L"mivo_player.url", true},
      {L"1.1.3.3", true},
      {L"1.1.3.3_backup", true},
      {L"1.1.3.3.tar", true},
      {L"1.1.3", true},
      {L"wine_setup.log", false},
      {L"Patchrun.exe.old", false},
      {L"x1.1.3.3", false},
      {L".", false},
      {L"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsStagingEntry(c.name), c.staging) << Narrow(c.name);
}

class MachineStateTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ResetMachineState()); }
  void TearDown() override { ResetMachineState(); }
};

TEST_F(MachineStateTest, ResetClearsTheStagingAreaOnly) {
  const std::wstring temp = kTempFolder;
  for (const wchar_t* name : {L"\\mz_pid.txt", L"\\qol_pid.txt", L"\\Patchrun.exe", L"\\mz_1.1.3.3_deletes.txt",
                              L"\\1.1.3.3\\Program Files\\a.txt", L"\\1.1.3.2_backup\\b.txt", L"\\keep-me.txt"}) {
    ASSERT_TRUE(WriteWholeFile(temp + name, "x")) << Narrow(name);
  }
  SetFileAttributesW((temp + L"\\mz_pid.txt").c_str(), FILE_ATTRIBUTE_READONLY);

  EXPECT_TRUE(ResetStagingArea());
  for (const wchar_t* name : {L"\\mz_pid.txt", L"\\qol_pid.txt", L"\\Patchrun.exe", L"\\mz_1.1.3.3_deletes.txt",
                              L"\\1.1.3.3", L"\\1.1.3.2_backup"}) {
    EXPECT_FALSE(PathExists(temp + name)) << Narrow(name);
  }
  EXPECT_TRUE(PathExists(temp + L"\\keep-me.txt"));
  RemoveTree(temp + L"\\keep-me.txt");
}

TEST_F(MachineStateTest, ResetRemovesProductFoldersAndKeys) {
  const std::wstring logs = std::wstring(kDataFolder) + L"\\Logs\\Launcher_20240917.txt";
  ASSERT_TRUE(WriteWholeFile(logs, "line"));
  ASSERT_TRUE(WriteWholeFile(std::wstring(kProgramFolderX86) + L"\\qolauncher.exe", "MZ"));
  ASSERT_TRUE(WriteWholeFile(std::wstring(kProgramFolder) + L"\\Patchrun.exe", "MZ"));
  ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, kUserKey, L"DisplayVersion", L"1.1.3.3"));
  ASSERT_TRUE(SetRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion", L"1.0"));
  ASSERT_TRUE(SetRegistryString(HKEY_LOCAL_MACHINE, kMachineKey, L"StagingRecord", std::wstring(64, L'0')));

  EXPECT_TRUE(ResetMachineState());
  for (const wchar_t* folder : {kDataFolder, kProgramFolderX86, kProgramFolder}) {
    EXPECT_FALSE(PathExists(std::wstring(folder))) << Narrow(folder);
  }
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kUserKey));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kMachineKey));
}

TEST_F(MachineStateTest, ResetEndsPlayersLeftRunningInAnyLetterCase) {
  const std::wstring folder = kProgramFolderX86;
  TestProcess player = StartSleeperAt(folder + L"\\MivoPlayer.exe");
  TestProcess lower = StartSleeperAt(std::wstring(kTempFolder) + L"\\9.9.9.9\\mivoplayer.exe");
  ASSERT_TRUE(player.Started());
  ASSERT_TRUE(lower.Started());

  EXPECT_TRUE(ResetMachineState());
  EXPECT_TRUE(player.WaitForExit(0));
  EXPECT_TRUE(lower.WaitForExit(0));
  EXPECT_FALSE(PathExists(folder)) << "the folder of the ended player goes too";
}

}  // namespace
}  // namespace qotest
