// Every launcher test starts from clean fixed paths and registry keys and leaves no program.
#pragma once

#include <gtest/gtest.h>

#include "launcher_harness.h"

namespace qoltest {

// A scenario that lets a run end quickly: the player shows its window at once.
inline constexpr char kQuickPlayer[] = "exit_after_ms=180000\n";

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(qotest::ResetMachineState()); }
  void TearDown() override { qotest::EndProductProcesses(); }
};

}  // namespace qoltest
