/*
 * Tests that a sleeper copied to a player path is found by ProcessIdsWithImagePath through its
 * full path, a trailing part, or a folder name that contains the player name. The search keeps
 * letter case unless asked not to, and the sleeper's own exit code is reported.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "support_fixtures.h"

namespace qotest {
namespace {

// A process whose path contains "MivoPlayer.exe" is what the programs kill and
// look for machine-wide: these tests are MACHINE.
using PlayerStandInTest = MachineStateTest;

TEST_F(PlayerStandInTest, CopyAtAPlayerPathShowsThatImagePathAndItsExitCode) {
  const std::wstring path = std::wstring(kProgramFolderX86) + L"\\MivoPlayer.exe";
  SleeperOptions options;
  // The sleeper ends by itself after 3 seconds with code 9, so the wait below checks the chosen
  // code, not one from a kill.
  options.sleepMs = 3000;
  options.exitCode = 9;
  TestProcess player = StartSleeperAt(path, options);
  ASSERT_TRUE(player.Started()) << "error " << player.StartError();

  for (const std::wstring& part : {path, std::wstring(L"Quelto Player\\MivoPlayer.exe")}) {
    const std::vector<DWORD> ids = ProcessIdsWithImagePath(part);
    EXPECT_NE(std::find(ids.begin(), ids.end(), player.Id()), ids.end()) << Narrow(part);
  }
  EXPECT_TRUE(ProcessIdsWithImagePath(L"quelto player\\mivoplayer.exe").empty())
      << "the plain search keeps letter case";
  // Passing true turns on the match that ignores letter case.
  EXPECT_FALSE(ProcessIdsWithImagePath(L"quelto player\\mivoplayer.exe", true).empty());

  ASSERT_TRUE(player.WaitForExit(WaitLimit(10000)));
  EXPECT_EQ(player.ExitCode(), 9u);
}

TEST_F(PlayerStandInTest, PathWithPlayerNameInAFolderCountsToo) {
  // The player name appears only as a folder here, so a match must be allowed anywhere in the
  // image path, not just in the file name.
  const std::wstring path = std::wstring(kTempFolder) + L"\\MivoPlayer.exe.d\\other.exe";
  TestProcess process = StartSleeperAt(path);
  ASSERT_TRUE(process.Started());
  const std::vector<DWORD> ids = ProcessIdsWithImagePath(L"MivoPlayer.exe");
  EXPECT_NE(std::find(ids.begin(), ids.end(), process.Id()), ids.end());
  ASSERT_TRUE(process.Kill(3));
  EXPECT_EQ(process.ExitCode(), 3u);
}

}  // namespace
}  // namespace qotest
