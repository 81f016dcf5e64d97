// Started by the processes test (not registered as a test itself): starts a
// sleeper that never ends by itself, records its id in the file named by
// QO_JOB_PROBE_OUT and ends, leaving the sleeper to the test main's job.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(JobProbe, StartsASleeperAndLeavesItRunning) {
  const char* out = std::getenv("QO_JOB_PROBE_OUT");
  ASSERT_NE(out, nullptr);
  qotest::TestProcess sleeper = qotest::TestProcess::Start(qotest::SleeperPath());
  ASSERT_TRUE(sleeper.Started());
  ASSERT_TRUE(qotest::WriteWholeFile(std::string(out), std::to_string(sleeper.Id())));
  sleeper.Detach();
}

}  // namespace
