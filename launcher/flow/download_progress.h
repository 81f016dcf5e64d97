// The update screen's bar while the player stages: one pass a second, the position of the pass and
// every tenth pass a log line.
#pragma once

#include <string>

#include "progress_creep.h"

namespace qol {

struct ProgressPass {
  int position = 0;
  std::string logLine;  // empty on passes that log nothing
};

class DownloadProgress {
 public:
  // staged: version folders present now; total: the announced count, normalised.
  ProgressPass Pass(int staged, int total);

 private:
  ProgressCreep m_creep;
  int m_nPasses = 0;
};

}  // namespace qol
