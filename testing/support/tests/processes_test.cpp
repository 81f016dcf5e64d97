#include <gtest/gtest.h>

#include "support_fixtures.h"

namespace qotest {
namespace {

// Names here must not contain "MivoPlayer.exe": MACHINE tests of the programs
// running in parallel kill and look for such processes machine-wide.
using ProcessesTest = ScratchFolderTest;

TEST_F(ProcessesTest, SleeperEndsWithTheCodeItWasGiven) {
  // 300 does not fit the Linux exit status; GetExitCodeProcess still sees it.
  for (DWORD code : {0u, 9u, 300u}) {
    SleeperOptions options;
    options.sleepMs = 0;
    options.exitCode = code;
    TestProcess sleeper = StartSleeperAt(m_folder + L"\\copy.exe", options);
    ASSERT_TRUE(sleeper.Started()) << "error " << sleeper.StartError();
    ASSERT_TRUE(sleeper.WaitForExit(WaitLimit(10000)));
    EXPECT_EQ(sleeper.ExitCode(), code);
  }
}

// A process a test started and left running must not outlive the test program:
// it would hold CTest's output pipe open.
TEST_F(ProcessesTest, ProcessesLeftRunningEndWithTheTestProgram) {
  const std::wstring record = m_folder + L"\\sleeper_id.txt";
  ASSERT_TRUE(SetEnvironmentVariableW(L"QO_JOB_PROBE_OUT", record.c_str()));
  TestProcess probe = TestProcess::Start(ProgramFolder() + L"\\qo_job_probe.exe");
  SetEnvironmentVariableW(L"QO_JOB_PROBE_OUT", nullptr);
  ASSERT_TRUE(probe.WaitForExit(WaitLimit(30000)));
  ASSERT_EQ(probe.ExitCode(), 0u);
  const auto id = ReadWholeFile(record);
  ASSERT_TRUE(id.has_value());
  qo::UniqueHandle sleeper(OpenProcess(SYNCHRONIZE, FALSE, std::stoul(*id)));
  if (sleeper.Valid()) {
    EXPECT_EQ(WaitForSingleObject(sleeper.Get(), 10000), WAIT_OBJECT_0) << "the sleeper outlived its test program";
  }
}

TEST_F(ProcessesTest, KilledSleeperHasTheKillCode) {
  TestProcess sleeper = StartSleeperAt(m_folder + L"\\long.exe");
  ASSERT_TRUE(sleeper.Started());
  EXPECT_FALSE(sleeper.WaitForExit(200)) << "it sleeps until killed";
  EXPECT_EQ(sleeper.ExitCode(), std::nullopt);
  EXPECT_TRUE(ProcessRunning(sleeper.Id()));

  ASSERT_TRUE(sleeper.Kill(7));
  EXPECT_EQ(sleeper.ExitCode(), 7u);
  EXPECT_FALSE(ProcessRunning(sleeper.Id()));
}

TEST_F(ProcessesTest, ProcessObjectKillsWhatItStillRuns) {
  DWORD id = 0;
  {
    TestProcess sleeper = StartSleeperAt(m_folder + L"\\scoped.exe");
    ASSERT_TRUE(sleeper.Started());
    id = sleeper.Id();
  }
  EXPECT_FALSE(ProcessRunning(id));
}

TEST_F(ProcessesTest, MissingProgramReportsItsError) {
  TestProcess missing = TestProcess::Start(m_folder + L"\\none.exe");
  EXPECT_FALSE(missing.Started());
  EXPECT_EQ(missing.StartError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace qotest
