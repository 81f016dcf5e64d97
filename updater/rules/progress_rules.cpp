/*
 * Derives file numbers and each timer tick's bar position and end decision from the total and
 * remaining counts.
 */
#include "updater/rules/progress_rules.h"

namespace qou {

int FileOrdinal(int total, int remaining) {
  return total - remaining + 1;
}

ProgressTick NextProgressTick(int total, int remaining, bool applied, bool applyPending) {
  ProgressTick tick;
  tick.done = total - remaining;
  if (remaining <= 0) {
    tick.position = total - 1;
    // Nothing counted but the apply still pending: this tick keeps the program running.
    if (total == 0 && applyPending && !applied) return tick;
    tick.endProgram = true;
    tick.relaunchFirst = !applied;
    return tick;
  }
  tick.position = total - remaining + 1;
  tick.endProgram = applied;
  return tick;
}

}  // namespace qou
