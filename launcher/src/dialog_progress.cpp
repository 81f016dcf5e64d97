// The update screen: the worker that follows the staging once a second, and the window's side,
// which it reaches only through posted messages.
#include <algorithm>

#include "common/log/log.h"
#include "common/paths/staging_paths.h"
#include "download_progress.h"
#include "launcher_ids.h"
#include "qolauncher_dlg.h"
#include "staged_versions.h"

namespace {

// How often the progress worker looks for the update screen when it has no event to wait on.
constexpr DWORD kLookPollMs = 50;

// Missing, unreadable or below 1: one version.
int ReadVersionTotal() {
  return qol::NormaliseVersionTotal(qo::ReadMarkerNumber(qo::kVersionCountFile));
}

}  // namespace

UINT __cdecl CqolauncherDlg::UpdateProgressThread(LPVOID param) {
  static_cast<CqolauncherDlg*>(param)->RunUpdateProgress();
  return 0;
}

// Runs until the process ends (or the dialog goes away). The passes start once the window shows
// the update look, which the dialog thread serves only while it waits for the answer to
// "doupdate": the first count sees what the player stages, not what the back-up moves aside.
void CqolauncherDlg::RunUpdateProgress() {
  PostMessage(qol::kShowUpdateLookMessage);
  if (!WaitForUpdateLook()) return;
  qol::DownloadProgress progress;
  while (!WorkersStopped()) {
    const int staged = std::max(0, qol::CountStagedVersions() - m_keptVersionFolders.load());
    const qol::ProgressPass pass = progress.Pass(staged, ReadVersionTotal());
    PostMessage(qol::kProgressPositionMessage, static_cast<WPARAM>(pass.position));
    if (!pass.logLine.empty()) WriteThreadLog(pass.logLine.c_str());
    WorkerPause(1000);
  }
}

// False when the workers were stopped first.
bool CqolauncherDlg::WaitForUpdateLook() {
  if (m_updateLookShown && m_stopWorkers) {
    const HANDLE lookShownOrStop[] = {m_updateLookShown.Get(), m_stopWorkers.Get()};
    return ::WaitForMultipleObjects(2, lookShownOrStop, FALSE, INFINITE) == WAIT_OBJECT_0;
  }
  while (!m_bUpdateLookShown.load()) {
    if (!WorkerPause(kLookPollMs)) return false;
  }
  return true;
}

// Served while the dialog thread waits for the answer to "doupdate", so the watchdog lets go of
// that request only once it was sent.
void CqolauncherDlg::ShowUpdateLook() {
  m_loadingPicture.ShowWindow(SW_HIDE);
  m_updatingPicture.EnableWindow(TRUE);
  m_stageLabel.ShowWindow(SW_HIDE);
  m_versionLabel.ShowWindow(SW_HIDE);
  m_progress.StopAnimation();
  const RECT& r = qol::kBarRect;
  m_progress.MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
  m_progress.SetRange(0, qol::kUpdateRangeMax);
  m_progress.SetPos(0);
  m_link.StopWatchingRequest();
  m_bUpdateLookShown = true;
  if (m_updateLookShown) ::SetEvent(m_updateLookShown.Get());
}
