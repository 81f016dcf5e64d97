// Construction, worker threads, keyboard filter, system menu, closing and the end of a run.
#include "../res/resource.h"
#include "about_dlg.h"
#include "common/log.h"
#include "common/player_interface.h"
#include "common/process_control.h"
#include "common/text_convert.h"
#include "launcher_end.h"
#include "launcher_ids.h"
#include "player_presence.h"
#include "product_settings.h"
#include "qolauncher_dlg.h"

CqolauncherDlg::CqolauncherDlg(CWnd* parent)
    : CDialogEx(IDD_QOLAUNCHER_DIALOG, parent),
      m_link(*this, *this, m_log, FromActiveCodePage, qol::kSupportEmail),
      m_decision(m_link, *this, *this, m_log, qol::kSupportEmail) {
  m_hIcon = ::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

CqolauncherDlg::~CqolauncherDlg() {
  m_bStopWorkers = 1;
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
  for (DWORD slept = 0; slept < ms; slept += 50) {
    if (m_bStopWorkers.load()) return false;
    ::Sleep(50);
  }
  return !m_bStopWorkers.load();
}

// Enter, Escape and Tab never act on the splash: no dialog keyboard handling at all.
BOOL CqolauncherDlg::PreTranslateMessage(MSG* msg) {
  ::Sleep(10);
  return msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN;
}

void CqolauncherDlg::OnSysCommand(UINT id, LPARAM lParam) {
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
    return;
  }
  CDialogEx::OnSysCommand(id, lParam);
}

HCURSOR CqolauncherDlg::OnQueryDragIcon() {
  return static_cast<HCURSOR>(m_hIcon);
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
