// The test program: common controls registered once, then GoogleTest. Processes
// the tests start end with the program (see testing/support/test_main.cpp).
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "afx/afx.h"
#include "processes.h"

int main(int argc, char** argv) {
  qotest::EndStartedProcessesWithThisOne();
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&classes);
  AfxSocketInit();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
