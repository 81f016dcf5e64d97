// Every launcher test starts from clean fixed paths and registry keys and leaves no program.
#pragma once

#include <gtest/gtest.h>

#include "launcher_harness.h"

namespace qol::test {

// A scenario that lets a run end quickly: the player shows its window at once.
inline constexpr char kQuickPlayer[] = "exit_after_ms=180000\n";

class LauncherTest : public ::testing::Test {
 protected:
  // An installed version by default: without one the launcher's "Unable to open registry key"
  // line has no line end and the next line (its PID line) continues on it.
  void SetUp() override {
    ASSERT_TRUE(qotest::ResetMachineState());
    ASSERT_TRUE(WaitForFreePlayerPort(120000))
        << "127.0.0.1:8124 is held by another program (a parallel test run on this machine?)";
    SetInstalledVersion(L"1.0.0.0");
  }
  static void ForgetInstalledVersion() { qotest::DeleteRegistryKey(HKEY_CURRENT_USER, qotest::kUserKey); }
  void TearDown() override { qotest::EndProductProcesses(); }
};

}  // namespace qol::test
