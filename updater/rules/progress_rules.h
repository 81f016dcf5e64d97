// Arithmetic of the updater's progress bar and of its end.
#pragma once

namespace qou {

// Number shown in a file message: the file about to be handled, counted from 1.
int FileOrdinal(int total, int remaining);

struct ProgressTick {
  int done = 0;                // logged as "ProgressBar : done/total"
  int position = 0;            // new bar position
  bool endProgram = false;     // exit with code 0 after this tick
  bool relaunchFirst = false;  // nothing was applied: start the launcher before ending
};

// One tick of the 200 ms timer. The program ends once every counted file was handled, or once
// the apply has run even if files outside the staged trees kept the counter up; when nothing
// was counted it ends at once but restarts the launcher first, since the apply will not run,
// unless the apply still has work without files (`applyPending`: a listed version whose deletion
// list, versions-file line or record a killed run left to settle): then it waits for the apply
// like any other work.
ProgressTick NextProgressTick(int total, int remaining, bool applied, bool applyPending);

}  // namespace qou
