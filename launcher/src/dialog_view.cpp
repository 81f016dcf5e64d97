// The dialog as the update decision's window and process: stage texts, boxes, the two timers,
// the update screen's start and the ends of a run.
#include <string>

#include "common/staging/installed_version.h"
#include "common/log/log.h"
#include "common/staging/resume_count.h"
#include "common/paths/staging_paths.h"
#include "common/text/text_convert.h"
#include "launcher_ids.h"
#include "player_presence.h"
#include "qolauncher_dlg.h"
#include "staged_versions.h"
#include "updater_handoff.h"

// The connect timer drives the update decision's steps and the player-wait timer its waiting
// ticks; any other timer id goes to the base class.
void CqolauncherDlg::OnTimer(UINT_PTR id) {
  if (id == qol::kConnectTimerId) {
    m_decision.Run();
  } else if (id == qol::kPlayerWaitTimerId) {
    m_decision.OnPlayerWaitTick();
  } else {
    CDialogEx::OnTimer(id);
  }
}

// Handles the two messages the worker threads post, so the controls are touched only on the dialog
// thread.
BOOL CqolauncherDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case qol::kShowUpdateLookMessage:
      ShowUpdateLook();
      return TRUE;
    case qol::kProgressPositionMessage:
      m_progress.SetPos(static_cast<int>(wParam));
      return TRUE;
    default:
      return CDialogEx::OnMessage(message, wParam, lParam, result);
  }
}

void CqolauncherDlg::ShowStage(const wchar_t* text) {
  if (!m_stageLabel.IsWindow()) return;
  m_stageLabel.SetWindowTextW(text);
  // Invalidate plus UpdateWindow paints the new text at once instead of waiting for the message
  // loop.
  m_stageLabel.Invalidate();
  m_stageLabel.UpdateWindow();
}

void CqolauncherDlg::SetPosition(int position) {
  m_progress.SetPos(position);
}

bool CqolauncherDlg::AskYesNo(const char* question) {
  // The question arrives in the thread's code page and is widened before the box shows it.
  return AfxMessageBox(qo::FromThreadCodePage(question).c_str(), MB_YESNO) == IDYES;
}

void CqolauncherDlg::StopConnectTimer() {
  KillTimer(qol::kConnectTimerId);
}

void CqolauncherDlg::StartPlayerWait() {
  m_nPlayerWaitTimer = SetTimer(qol::kPlayerWaitTimerId, qol::kPlayerWaitTickMs);
}

bool CqolauncherDlg::BringReadyPlayerForward() {
  HWND ready = qol::FindVisibleReadyWindow();
  if (ready) ::SetForegroundWindow(ready);
  return ready != nullptr;
}

void CqolauncherDlg::EndRun() {
  m_progress.StopAnimation();
  EndLauncher();
}

std::string CqolauncherDlg::InstalledVersion() {
  return GetInstalledVersion();
}

void CqolauncherDlg::StartUpdateProgress() {
  StartWorker(&CqolauncherDlg::UpdateProgressThread, m_progressThread);
}

void CqolauncherDlg::BackUpStagedVersions() {
  // The progress worker subtracts this count of kept folders from the staged count, so folders
  // already there before the update do not count as progress.
  m_keptVersionFolders = qol::BackUpStagedVersions();
}

void CqolauncherDlg::MarkHandedOver() {
  // Resumable until the updater finishes.
  if (const unsigned long error = qo::WriteResumeCount(0)) WriteLogF("Resume count not written (code:%lu)\r\n", error);
}

void CqolauncherDlg::HandOver() {
  // Returns at once when RunHandOver reports true; the fallback below runs only on false.
  if (qol::RunHandOver(qol::LauncherHandOverSteps(), qol::WithoutUpdater::GoOn)) return;  // ended the process
  // Neither updater nor player would run otherwise; the next start resumes what was staged.
  WriteLog("No updater started, starting the player\r\n");
  StartPlayer();
  EndLauncher();
}

void CqolauncherDlg::KillDialogTimers() {
  // Either timer may already be off; KillTimer then returns FALSE and nothing else happens.
  KillTimer(qol::kConnectTimerId);
  KillTimer(qol::kPlayerWaitTimerId);
}
