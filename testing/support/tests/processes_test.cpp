#include <gtest/gtest.h>

#include <algorithm>

#include "test_support.h"

namespace qotest {
namespace {

class ProcessesTest : public ::testing::Test {
 protected:
  void TearDown() override { RemoveTree(folder_); }
  const std::wstring folder_ = MakeScratchFolder(L"processes");
};

TEST_F(ProcessesTest, SleeperEndsWithTheCodeItWasGiven) {
  // 300 does not fit the Linux exit status; GetExitCodeProcess still sees it.
  for (DWORD code : {0u, 9u, 300u}) {
    SleeperOptions options;
    options.sleepMs = 0;
    options.exitCode = code;
    TestProcess sleeper = StartSleeperAt(folder_ + L"\\copy.exe", options);
    ASSERT_TRUE(sleeper.Started()) << "error " << sleeper.StartError();
    ASSERT_TRUE(sleeper.WaitForExit(10000));
    EXPECT_EQ(sleeper.ExitCode(), code);
  }
}

TEST_F(ProcessesTest, KilledSleeperHasTheKillCode) {
  TestProcess sleeper = StartSleeperAt(folder_ + L"\\long.exe");
  ASSERT_TRUE(sleeper.Started());
  EXPECT_FALSE(sleeper.WaitForExit(200)) << "it sleeps until killed";
  EXPECT_EQ(sleeper.ExitCode(), std::nullopt);
  EXPECT_TRUE(ProcessRunning(sleeper.Id()));

  ASSERT_TRUE(sleeper.Kill(7));
  EXPECT_EQ(sleeper.ExitCode(), 7u);
  EXPECT_FALSE(ProcessRunning(sleeper.Id()));
}

TEST_F(ProcessesTest, StartedCopyShowsItsWindowsImagePath) {
  const std::wstring path = folder_ + L"\\Mivo Folder\\MivoPlayer.exe";
  TestProcess sleeper = StartSleeperAt(path);
  ASSERT_TRUE(sleeper.Started());

  EXPECT_EQ(_wcsicmp(ProcessImagePath(sleeper.Id()).c_str(), path.c_str()), 0)
      << Narrow(ProcessImagePath(sleeper.Id()));
  const std::vector<DWORD> ids = ProcessIdsWithImagePath(L"Mivo Folder\\MivoPlayer.exe");
  EXPECT_NE(std::find(ids.begin(), ids.end(), sleeper.Id()), ids.end());
  EXPECT_TRUE(ProcessIdsWithImagePath(L"mivo folder\\mivoplayer.exe").empty())
      << "the plain search keeps letter case";
  EXPECT_FALSE(ProcessIdsWithImagePath(L"mivo folder\\mivoplayer.exe", true).empty());
}

TEST_F(ProcessesTest, ProcessObjectKillsWhatItStillRuns) {
  DWORD id = 0;
  {
    TestProcess sleeper = StartSleeperAt(folder_ + L"\\scoped.exe");
    ASSERT_TRUE(sleeper.Started());
    id = sleeper.Id();
  }
  EXPECT_FALSE(ProcessRunning(id));
}

TEST_F(ProcessesTest, MissingProgramReportsItsError) {
  TestProcess missing = TestProcess::Start(folder_ + L"\\none.exe");
  EXPECT_FALSE(missing.Started());
  EXPECT_EQ(missing.StartError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace qotest
