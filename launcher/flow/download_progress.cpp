/*
 * Turns each staging pass into a bar position from ProgressCreep. Only every tenth call, such as
 * the 10th and the 20th, also carries a log line.
 */
#include "download_progress.h"

#include "launch_log.h"

namespace qol {

ProgressPass DownloadProgress::Pass(int staged, int total) {
  ProgressPass pass;
  pass.position = m_creep.Step(staged, total);
  if (++m_nPasses % 10 == 0) {
    pass.logLine =
        FormatLogText("downloaded(%d / %d) percentage : (%d/%d)\r\n", staged, total, pass.position, kUpdateRangeMax);
  }
  return pass;
}

}  // namespace qol
