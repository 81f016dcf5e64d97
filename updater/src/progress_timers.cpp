// The dialog's two timers: progress (and the end of the program), and the one-shot timer that
// runs the staged-update apply and restarts the launcher.
#include <cstdlib>

#include "common/log/log.h"
#include "updater/rules/progress_rules.h"
#include "updater/src/launcher_start.h"
#include "updater/src/qoupdater_dlg.h"

void CqoupdaterDlg::OnTimer(UINT_PTR id) {
  if (id == kProgressTimerId)
    OnProgressTick();
  else if (id == kApplyTimerId)
    OnApplyTimer();
}

int CqoupdaterDlg::ProgressUpperBound() const {
  int lower = 0;
  int upper = 0;
  m_progress.GetRange(lower, upper);
  return upper;
}

void CqoupdaterDlg::OnProgressTick() {
  const int total = ProgressUpperBound();
  const qou::ProgressTick tick = qou::NextProgressTick(total, m_nRemainingFiles, m_bApplied, m_apply.ApplyPending());
  WriteLogF("ProgressBar : %d/%d", tick.done, total);
  m_progress.SetPos(tick.position);
  if (!tick.endProgram) return;
  KillTimer(m_nProgressTimer);
  // Nothing was staged, so the apply timer will not start the launcher: do it here, or the
  // user is left with neither program running.
  if (tick.relaunchFirst) qou::StartInstalledLauncher();
  std::exit(0);
}

void CqoupdaterDlg::OnApplyTimer() {
  // Stopped first: the apply blocks this thread for seconds and must run only once.
  KillTimer(m_nApplyTimer);
  m_apply.ApplyStagedVersions();
  qou::StartInstalledLauncher();
  m_bApplied = true;
}
