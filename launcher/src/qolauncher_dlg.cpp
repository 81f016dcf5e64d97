// The splash dialog's shell: construction, the start-up's window and process, painting and the
// message handlers, the decision's window, the update screen's worker, closing and the end of a
// run. The player link's socket is in dialog_link.cpp.
#include "qolauncher_dlg.h"  // first: shellapi.h needs windows.h

#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "../res/resource.h"
#include "common/base/player_interface.h"
#include "common/base/win_handle.h"
#include "common/files/data_folder.h"
#include "common/log/log.h"
#include "common/paths/staging_paths.h"
#include "common/process/process_control.h"
#include "common/staging/installed_version.h"
#include "common/staging/resume_count.h"
#include "common/text/text_convert.h"
#include "common/window/splash_bar.h"
#include "download_progress.h"
#include "launcher_end.h"
#include "launcher_ids.h"
#include "peer_process.h"
#include "player_path.h"
#include "player_presence.h"
#include "product_settings.h"
#include "splash_click.h"
#include "staged_versions.h"
#include "updater_handoff.h"

namespace {

constexpr qo::SplashResources kSplashResources{IDR_MAINFRAME, IDB_LOADING,  IDS_ABOUTBOX,
                                               IDM_ABOUTBOX,  IDD_ABOUTBOX, IDC_VERSION_LABEL};

// How often the progress worker looks for the update screen when it has no event to wait on.
constexpr DWORD kLookPollMs = 50;

// The folder of the launcher's own executable: the player is the one beside it.
std::optional<std::wstring> LauncherFolder() {
  wchar_t modulePath[MAX_PATH + 1] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, modulePath, MAX_PATH);
  return qol::ModuleFolder(std::wstring_view(modulePath, length));
}

std::wstring InstalledPlayerPath() {
  const std::optional<std::wstring> folder = LauncherFolder();
  return folder ? *folder + L"\\" + qo::kPlayerExeNameW : std::wstring();
}

// Missing, unreadable or below 1: one version.
int ReadVersionTotal() {
  return qol::NormaliseVersionTotal(qo::ReadMarkerNumber(qo::kVersionCountFile));
}

}  // namespace

CqolauncherDlg::CqolauncherDlg(CWnd* parent)
    : CSplashDialog(IDD_QOLAUNCHER_DIALOG, kSplashResources, parent),
      m_link(*this, *this, m_log, qo::FromActiveCodePage, qol::kSupportEmail),
      m_decision(m_link, *this, *this, m_log, qol::kSupportEmail),
      m_resume(m_resumeHost, m_log),
      m_start(*this, m_resume, m_log) {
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

BOOL CqolauncherDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  return m_start.Run() ? TRUE : FALSE;
}

void CqolauncherDlg::DoDataExchange() {
  m_progress.SubclassDlgItem(IDC_PROGRESS, this);
  m_versionLabel.SubclassDlgItem(IDC_VERSION_LABEL, this);
  m_loadingPicture.Attach(GetDlgItem(IDC_LOADING_PICTURE));
  m_updatingPicture.Attach(GetDlgItem(IDC_UPDATING_PICTURE));
}

// Ours and closed to users before the elevated player starts: it loads code from "runtime" and
// "lib" and writes its log into "Logs".
bool CqolauncherDlg::PrepareDataFolder() {
  return qo::PrepareDataFolder(qo::kDataSubFolders, std::size(qo::kDataSubFolders)) == qo::FolderTrust::Trusted;
}

void CqolauncherDlg::WriteDataFolderNotes() {
  ::WriteDataFolderNotes();
}

void CqolauncherDlg::AddShellItems() {
  AddAboutMenuItem();
  SetWindowIcons();
}

void CqolauncherDlg::StopLeftoverPlayer() {
  KillRecordedProcesses(qo::kPlayerExeName);
  KillPlayerProcesses();
}

void CqolauncherDlg::ShapeWindow() {
  ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
  SetWindowTextW(L"Quelto AI");
  ShapeWindowToPicture();
  CBitmap background;
  if (background.LoadBitmap(IDB_UPDATING)) SetBackgroundImage(background.Detach(), BackgroundLayout::Tile, TRUE);
}

bool CqolauncherDlg::IsPlayerWindowVisible(const wchar_t* title) {
  return qol::IsPlayerMainWindowVisible(title);
}

void CqolauncherDlg::PostQuit() {
  ::PostQuitMessage(0);
}

qol::PlayerProcessResult CqolauncherDlg::FindLeftoverPlayer() {
  return qol::FindPlayerProcess(InstalledPlayerPath());
}

void CqolauncherDlg::WriteDebugOutput(const char* text) {
  OutputDebugStringA(text);
}

void CqolauncherDlg::SetUpProgress() {
  qo::SetUpSplashBar(m_progress, qol::kLoadingRange, FALSE);
  m_progress.StartAnimation();
}

// The player is the one beside the launcher, whatever the current directory: that folder may be
// one any user can write, and the player runs elevated like the launcher.
void CqolauncherDlg::StartPlayer() {
  const std::optional<std::wstring> folder = LauncherFolder();
  if (!folder) {
    AfxMessageBox(L"Failed to execute EXE");
    return;
  }
  const std::wstring player = *folder + L"\\" + qo::kPlayerExeNameW;
  // The shell's "open" still, but keeping the process: the link trusts only this player.
  SHELLEXECUTEINFOW start{};
  start.cbSize = sizeof start;
  start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  start.hwnd = m_hWnd;
  start.lpVerb = L"open";
  start.lpFile = player.c_str();
  start.lpDirectory = folder->c_str();
  start.nShow = SW_SHOWNORMAL;
  if (!::ShellExecuteExW(&start) || reinterpret_cast<INT_PTR>(start.hInstApp) <= 32) {
    AfxMessageBox(L"Failed to execute EXE");
    return;
  }
  m_playerProcess.Reset(start.hProcess);
  if (m_playerProcess) m_startedPlayer = qol::IdentifyProcess(m_playerProcess.Get());
}

void CqolauncherDlg::StartConnectTimer() {
  m_nConnectTimer = SetTimer(qol::kConnectTimerId, qol::kConnectDelayMs);
}

std::wstring CqolauncherDlg::VersionTextForLabel() {
  wchar_t path[MAX_PATH + 1] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (!std::wcsrchr(path, L'\\')) {
    AfxMessageBox(L"Current path error");
    SendMessage(WM_CLOSE);
    return std::wstring();
  }
  std::wstring version;
  QueryInstalledVersion(version);
  return version;
}

void CqolauncherDlg::SetUpLabels() {
  m_updatingPicture.ShowWindow(SW_HIDE);
  const std::wstring versionText = VersionTextForLabel();
  for (CFont* font : {&m_stageFont, &m_versionFont}) {
    font->CreateFontW(20, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, FF_SWISS, L"Arial");
  }
  if (m_stageLabel.Create(L"", WS_CHILD | WS_VISIBLE, qol::kStageLabelRect, this, IDC_STAGE_LABEL)) {
    m_stageLabel.SubclassWindow(m_stageLabel.Detach());
    m_stageLabel.SetTextColor(qol::kLabelTextColor);
    m_stageLabel.SetDrawFlags(DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    m_stageLabel.SetFont(m_stageFont);
  }
  m_versionLabel.SetTextColor(qol::kLabelTextColor);
  m_versionLabel.SetDrawFlags(DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  m_versionLabel.SetFont(m_versionFont);
  const RECT& r = qol::kVersionLabelRect;
  m_versionLabel.MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
  m_versionLabel.SetWindowTextW(versionText.c_str());
  m_versionLabel.Invalidate();
}

std::optional<unsigned long> CqolauncherDlg::WriteOwnPid() {
  const DWORD pid = ::GetCurrentProcessId();
  qo::UniqueHandle self(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
  if (!self) return std::nullopt;
  qo::WriteLauncherPidFile(pid);
  return pid;
}

// Every paint is logged.
void CqolauncherDlg::OnPaint() {
  WriteLog("OnPaint called \r\n");
  CSplashDialog::OnPaint();
}

void CqolauncherDlg::OnLButtonDown(UINT flags, POINT point) {
  if (qol::OnSplashClick(flags, point.x, point.y, m_link.IsConnected(), *this, m_log) == qol::ClickEffect::Close) {
    KillDialogTimers();
    SendMessage(WM_CLOSE);
  }
  CDialogEx::OnLButtonDown(flags, point);
}

void CqolauncherDlg::OnTimer(UINT_PTR id) {
  if (id == qol::kConnectTimerId) {
    m_decision.Run();
  } else if (id == qol::kPlayerWaitTimerId) {
    m_decision.OnPlayerWaitTick();
  } else {
    CDialogEx::OnTimer(id);
  }
}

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
  m_stageLabel.Invalidate();
  m_stageLabel.UpdateWindow();
}

void CqolauncherDlg::SetPosition(int position) {
  m_progress.SetPos(position);
}

bool CqolauncherDlg::AskYesNo(const char* question) {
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
  m_keptVersionFolders = qol::BackUpStagedVersions();
}

void CqolauncherDlg::MarkHandedOver() {
  // Resumable until the updater finishes.
  if (const unsigned long error = qo::WriteResumeCount(0)) WriteLogF("Resume count not written (code:%lu)\r\n", error);
}

void CqolauncherDlg::HandOver() {
  if (qol::RunHandOver(qol::LauncherHandOverSteps(), qol::WithoutUpdater::GoOn)) return;  // ended the process
  // Neither updater nor player would run otherwise; the next start resumes what was staged.
  WriteLog("No updater started, starting the player\r\n");
  StartPlayer();
  EndLauncher();
}

void CqolauncherDlg::KillDialogTimers() {
  KillTimer(qol::kConnectTimerId);
  KillTimer(qol::kPlayerWaitTimerId);
}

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
