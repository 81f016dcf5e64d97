// Started by the processes test (not registered as a test itself): starts a
// sleeper that never ends by itself beside the file named by QO_JOB_PROBE_OUT,
// records its id in that file and ends, leaving the sleeper to the test main's job.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(JobProbe, StartsASleeperAndLeavesItRunning) {
  const char* out = std::getenv("QO_JOB_PROBE_OUT");
  ASSERT_NE(out, nullptr);
  const std::wstring record = qotest::Widen(out);
  const std::wstring folder = record.substr(0, record.find_last_of(L'\\'));
  qotest::TestProcess sleeper = qotest::StartSleeperAt(folder + L"\\probe_sleeper.exe");
  ASSERT_TRUE(sleeper.Started());
  ASSERT_TRUE(qotest::WriteWholeFile(std::string(out), std::to_string(sleeper.Id())));
  sleeper.Detach();
}

}  // namespace
