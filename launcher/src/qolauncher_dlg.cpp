// Construction, worker threads, closing and the end of a run.
#include <cstdlib>

#include "../res/resource.h"
#include "common/log/log.h"
#include "common/base/player_interface.h"
#include "common/process/process_control.h"
#include "common/text/text_convert.h"
#include "launcher_end.h"
#include "launcher_ids.h"
#include "player_presence.h"
#include "product_settings.h"
#include "qolauncher_dlg.h"

namespace {

constexpr qo::SplashResources kSplashResources{IDR_MAINFRAME, IDB_LOADING,  IDS_ABOUTBOX,
                                               IDM_ABOUTBOX,  IDD_ABOUTBOX, IDC_VERSION_LABEL};

}  // namespace

CqolauncherDlg::CqolauncherDlg(CWnd* parent)
    : CSplashDialog(IDD_QOLAUNCHER_DIALOG, kSplashResources, parent),
      m_link(*this, *this, m_log, qo::FromActiveCodePage, qol::kSupportEmail),
      m_decision(m_link, *this, *this, m_log, qol::kSupportEmail) {
  // Without its events a worker falls back to plain pauses and polling (WorkerPause,
  // WaitForUpdateLook); the failure is only logged.
  for (const auto* event : {&m_stopWorkers, &m_updateLookShown}) {
    if (!*event) WriteLogF("CreateEvent failed (code:%d)\r\n", static_cast<int>(::GetLastError()));
  }
}

CqolauncherDlg::~CqolauncherDlg() {
  m_bWorkersStopped = true;
  if (m_stopWorkers) ::SetEvent(m_stopWorkers.Get());
  for (auto* thread : {&m_monitorThread, &m_progressThread}) {
    // A worker stuck in a message box is left to the end of the process.
    if (*thread && !(*thread)->Join(3000)) thread->release();
  }
}

bool CqolauncherDlg::StartWorker(AFX_THREADPROC proc, std::unique_ptr<CWinThread>& thread) {
  CWinThread* started = AfxBeginThread(proc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (!started) {
    WriteLogF("Thread start failed (code:%d)\r\n", static_cast<int>(::GetLastError()));
    return false;
  }
  started->m_bAutoDelete = FALSE;
  thread.reset(started);
  started->ResumeThread();
  return true;
}

bool CqolauncherDlg::WorkerPause(DWORD ms) const {
  if (!m_stopWorkers) {
    ::Sleep(ms);
    return !m_bWorkersStopped.load();
  }
  return ::WaitForSingleObject(m_stopWorkers.Get(), ms) == WAIT_TIMEOUT;
}

// Closing the splash ends the player too.
void CqolauncherDlg::OnClose() {
  m_bClosing = 1;
  m_progress.StopAnimation();
  m_socket.Close();
  KillDialogTimers();
  KillRecordedProcesses(qo::kPlayerExeName);
  KillPlayerProcesses();
  AfxGetApp()->OnIdle(0);
  ::PostQuitMessage(0);
  CDialogEx::OnClose();
}

void CqolauncherDlg::EndLauncher() {
  if (qol::IsPlayerMainWindowVisible(qo::kPlayerWindowTitle)) {
    KillDialogTimers();
    AfxGetApp()->OnIdle(0);
    ::PostQuitMessage(0);
  }
  qol::EndLauncherProcess();
}
