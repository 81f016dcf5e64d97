// Bases of the support library's own tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace qotest {

// A scratch folder of its own per test suite, removed after each test.
class ScratchFolderTest : public ::testing::Test {
 protected:
  void TearDown() override { RemoveTree(m_folder); }

  const std::wstring m_folder =
      MakeScratchFolder(Widen(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()));
};

// Starts and ends in the reset machine state (a MACHINE test).
class MachineStateTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ResetMachineState()); }
  void TearDown() override { ResetMachineState(); }
};

}  // namespace qotest
