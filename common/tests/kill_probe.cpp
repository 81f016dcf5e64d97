// Stands in for the launcher ending itself: returns 0 only if KillRecordedProcesses came back.
#include "common/process/process_control.h"

int main() {
  KillRecordedProcesses("qolauncher.exe");
  return 0;
}
