// Base of the tests that touch the fixed paths, the registry keys and the clock of the log.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/log/log.h"
#include "common/paths/staging_paths.h"
#include "testing/support/files.h"
#include "testing/support/fixed_state.h"
#include "testing/support/logs.h"

namespace commontest {

inline qo::LocalTime g_fixedTime{2024, 9, 17, 8, 5, 3};
inline qo::LocalTime FixedClock() {
  return g_fixedTime;
}

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qotest::ResetMachineState());
    g_fixedTime = {2024, 9, 17, 8, 5, 3};
    qo::SetLogClock(&FixedClock);
  }
  void TearDown() override {
    qo::SetLogClock(nullptr);
    qotest::ResetMachineState();
  }

  // The log file of a prefix ("Launcher", "Launcher2", "Updater") on the fixed day.
  static std::string LogPath(const char* prefix, const qo::LocalTime& day = g_fixedTime) {
    return qo::DailyLogFileName(qo::kLogFolderWithBackslash, prefix, day);
  }
  static std::string LogBytes(const char* prefix, const qo::LocalTime& day = g_fixedTime) {
    return qotest::ReadWholeFile(LogPath(prefix, day)).value_or("<no file>");
  }
};

}  // namespace commontest
