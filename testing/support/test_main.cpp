// main() of the Windows test programs. Under Wine every process a test starts
// (the launcher, the player it starts, that player's second process, ...)
// inherits the program's standard error, which is CTest's output pipe: one that
// outlives the program keeps CTest waiting until the time limit, although the
// test passed. So they all end with the program.
#include <cstdio>

#include <gtest/gtest.h>

#include "processes.h"

int main(int argc, char** argv) {
  if (!qotest::EndStartedProcessesWithThisOne()) {
    std::fprintf(stderr, "test_main: no job for started processes (error %lu)\n", GetLastError());
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
