// The update decision on timer 1225, the wait for the player's window on timer 1226, and the
// progress of a download on the update screen.
#include <cstdlib>
#include <string>

#include "common/installed_version.h"
#include "common/log.h"
#include "common/player_interface.h"
#include "common/staging_paths.h"
#include "launcher_ids.h"
#include "link_answers.h"
#include "player_presence.h"
#include "product_settings.h"
#include "progress_creep.h"
#include "qolauncher_dlg.h"
#include "staged_versions.h"
#include "updater_handoff.h"

namespace {

// Counts player-wait ticks that found no ready window. It lives for the whole process and nothing
// here resets it, so every later wait counts on from where an earlier one stopped.
int s_nPlayerWaitTicks = 0;

// NeedsTwiceUpgradeNotice on the installed version decides whether AskAboutUpdate asks with this
// text or with kQuestion.
constexpr char kQuestionTwice[] =
    "Do you want to update? \r\n It will take several minitues \r\n Sorry, v1.1.3.3 will make upgrade twice";
constexpr char kQuestion[] = "Do you want to update? \r\n It will take several minitues";

// The first call passes -1 as the length, so the count it returns includes the terminator, and the
// buffer is sized to that count. The resize then drops the terminator. For "abc", length is 4 and
// the result has 3 characters. If conversion fails, length is 0: the second call only queries and
// writes nothing, and the one-character buffer shrinks to an empty string.
std::wstring FromThreadCodePage(const char* text) {
  const int length = ::MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 1), L'\0');
  ::MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, wide.data(), length);
  wide.resize(wide.size() - 1);
  return wide;
}

// Missing, unreadable or below 1: one version.
int ReadVersionTotal() {
  return qol::NormaliseVersionTotal(qo::ReadMarkerNumber(qo::kVersionCountFile));
}

}  // namespace

// Only the connect and player-wait timers are handled here. Any other id goes to the base dialog.
void CqolauncherDlg::OnTimer(UINT_PTR id) {
  if (id == qol::kConnectTimerId) {
    RunDecision();
  } else if (id == qol::kPlayerWaitTimerId) {
    OnPlayerWaitTick();
  } else {
    CDialogEx::OnTimer(id);
  }
}

// Invalidate followed by UpdateWindow paints the label now instead of at a later WM_PAINT, so the
// text shows before the next, possibly long, call on the same thread. Before the label exists, the
// call does nothing.
void CqolauncherDlg::SetStageText(const wchar_t* text) {
  if (!m_stageLabel.IsWindow()) return;
  m_stageLabel.SetWindowTextW(text);
  m_stageLabel.Invalidate();
  m_stageLabel.UpdateWindow();
}

// The timer is killed first so that the decision runs once and the next tick cannot start it
// again. If the connection fails, this returns without starting the player wait.
void CqolauncherDlg::RunDecision() {
  WriteLog("[Timer_2] Socket creation start\r\n");
  KillTimer(qol::kConnectTimerId);
  SetStageText(L"(1/3) Connecting to player...");
  if (!ConnectToPlayer()) return;
  SetStageText(L"(2/3) Checking for updates...");

  const std::wstring answer = SendRequest(qo::kRequestUpdate);
  // Required returns at once because AskAboutUpdate ends in its own path. Impossible and Failed
  // tell the player no update is coming. Every case except Required reaches StartPlayerWait.
  switch (qol::ClassifyUpdateAnswer(answer)) {
    case qol::UpdateAnswer::Required:
      AskAboutUpdate();
      return;
    case qol::UpdateAnswer::Impossible:
      AfxMessageBox(
          L"Version Update Notice \nThis version no longer supports updates. \n"
          L"Please reinstall the application to continue. ");
      SendRequest(qo::kRequestNoUpdate);
      WriteLogF("%s:%d ........ update impossible \r\n", __FILE__, __LINE__);
      break;
    case qol::UpdateAnswer::Failed: {
      const std::wstring notice = std::wstring(
                                      L"Version Update Notice \nAn error occurred while checking for updates.\n"
                                      L"If the problem persists, please contact us at the email below.\n") +
                                  qol::kSupportEmail + L" ";
      AfxMessageBox(notice.c_str());
      SendRequest(qo::kRequestNoUpdate);
      WriteLogF("%s:%d ........ update query failed \r\n", __FILE__, __LINE__);
      break;
    }
    case qol::UpdateAnswer::Nothing:
      break;
  }
  StartPlayerWait();
}

void CqolauncherDlg::AskAboutUpdate() {
  const bool twice = qol::NeedsTwiceUpgradeNotice(GetInstalledVersion());
  const std::wstring question = FromThreadCodePage(twice ? kQuestionTwice : kQuestion);
  // Yes leads to the download and hand-over. No sends the no-update word and waits for the player
  // as usual.
  if (AfxMessageBox(question.c_str(), MB_YESNO) == IDYES) {
    RunUpdatePath();
    return;
  }
  SendRequest(qo::kRequestNoUpdate);
  WriteLogF("%s:%d ........ noupdate \r\n", __FILE__, __LINE__);
  StartPlayerWait();
}

void CqolauncherDlg::RunUpdatePath() {
  m_progress.SetPos(0);
  // The progress worker starts before the backup and the blocking "doupdate" request, so the bar
  // moves while this thread waits.
  StartWorker(&CqolauncherDlg::UpdateProgressThread, m_progressThread);
  qol::BackUpStagedVersions();
  const std::wstring answer = SendRequest(qo::kRequestDoUpdate);
  // A close during the wait leaves no answer: never hand over from a closing window.
  if (m_bClosing.load()) return;
  // An empty answer means the link broke while the player staged: nothing complete to install.
  if (qol::ClassifyDoUpdateAnswer(answer) == qol::DoUpdateAnswer::Failed) {
    AfxMessageBox(L"Temporary update failed. \r\nStart Play!!");
    StartPlayerWait();
    return;
  }
  qo::WriteResumeCount(0);  // handed over: resumable until the updater finishes
  HandOverToUpdater();
}

void CqolauncherDlg::HandOverToUpdater() {
  // std::exit(0) is reached only if the hand-over returns.
  qol::RunHandOver(qol::LauncherHandOverSteps());  // ends the process with exit code 9
  std::exit(0);
}

void CqolauncherDlg::StartPlayerWait() {
  SetStageText(L"(3/3) Starting player...");
  m_nPlayerWaitTimer = SetTimer(qol::kPlayerWaitTimerId, qol::kPlayerWaitTickMs);
}

void CqolauncherDlg::OnPlayerWaitTick() {
  // A ready window is brought forward and the launcher ends at once. Otherwise each tick adds one.
  // With a limit of 3, ticks 1 to 3 return, and the fourth falls through and ends the launcher.
  if (HWND ready = qol::FindVisibleReadyWindow()) {
    ::SetForegroundWindow(ready);
  } else if (++s_nPlayerWaitTicks <= qol::kPlayerWaitTickLimit) {
    return;
  }
  m_progress.StopAnimation();
  EndLauncher();
  std::exit(0);
}

// A static thread entry: param is the dialog that StartWorker was given.
UINT __cdecl CqolauncherDlg::UpdateProgressThread(LPVOID param) {
  static_cast<CqolauncherDlg*>(param)->RunUpdateProgress();
  return 0;
}

// Runs until the process ends (or the dialog goes away). Every window call below completes only when the dialog thread
// serves its queue, which it does while it waits for the answer to "doupdate".
void CqolauncherDlg::RunUpdateProgress() {
  // Swaps the loading screen for the update screen and moves the bar into kBarRect, with its range
  // set from 0 to kUpdateRangeMax.
  m_loadingPicture.ShowWindow(SW_HIDE);
  m_updatingPicture.EnableWindow(TRUE);
  m_stageLabel.ShowWindow(SW_HIDE);
  m_versionLabel.ShowWindow(SW_HIDE);
  m_progress.StopAnimation();
  const RECT& r = qol::kBarRect;
  m_progress.MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
  m_progress.SetRange(0, qol::kUpdateRangeMax);
  m_progress.SetPos(0);

  m_bRequestPending = 0;
  WriteThreadLog("Socket monitoring stopped by updating of package\r\n");

  qol::ProgressCreep creep;
  // Each pass, about a second apart, reads the staged count and the announced total, lets creep
  // turn them into a position, and logs on passes 10, 20, 30 and so on. The loop stops only when
  // m_bStopWorkers is set.
  for (int pass = 1; !m_bStopWorkers.load(); ++pass) {
    const int staged = qol::CountStagedVersions();
    const int total = ReadVersionTotal();
    const int position = creep.Step(staged, total);
    m_progress.SetPos(position);
    if (pass % 10 == 0) {
      char line[128];
      std::snprintf(line, sizeof line, "downloaded(%d / %d) percentage : (%d/%d)\r\n", staged, total, position,
                    qol::kUpdateRangeMax);
      WriteThreadLog(line);
    }
    WorkerPause(1000);
  }
}
