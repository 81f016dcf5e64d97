// Start-up of the splash dialog: folders, banner, leftover player, window shape, "already running"
// checks, bar, player start, labels, own PID.
#include "qolauncher_dlg.h"  // first: shellapi.h needs windows.h

#include <shellapi.h>

#include <optional>
#include <iterator>
#include <string>
#include <string_view>

#include "../res/resource.h"
#include "common/files/data_folder.h"
#include "common/staging/installed_version.h"
#include "common/log/log.h"
#include "common/text/narrow_text.h"
#include "common/base/player_interface.h"
#include "common/process/process_control.h"
#include "common/paths/staging_paths.h"
#include "common/window/splash_bar.h"
#include "common/base/win_handle.h"
#include "launcher_ids.h"
#include "peer_process.h"
#include "player_path.h"
#include "player_presence.h"

namespace {

// Ours and closed to users before the elevated player starts: it loads code from "runtime" and
// "lib" and writes its log into "Logs". False when a stranger's entry could not be moved aside.
bool CreateDataFolders() {
  return qo::PrepareDataFolder(qo::kDataSubFolders, std::size(qo::kDataSubFolders)) == qo::FolderTrust::Trusted;
}

void LogBanner() {
  WriteLog("========== Start QueltoLauncher ===============\r\n");
  WriteLogF("========== %s ===============\r\n", GetInstalledVersion());
}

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

void StopLeftoverPlayer() {
  KillRecordedProcesses(qo::kPlayerExeName);
  KillPlayerProcesses();
}

}  // namespace

BOOL CqolauncherDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  const bool dataFolderOurs = CreateDataFolders();
  LogBanner();
  WriteDataFolderNotes();
  AddAboutMenuItem();
  SetWindowIcons();
  StopLeftoverPlayer();
  ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
  SetWindowTextW(L"Quelto AI");
  ShapeWindowToPicture();
  CBitmap background;
  if (background.LoadBitmap(IDB_UPDATING)) SetBackgroundImage(background.Detach(), BackgroundLayout::Tile, TRUE);

  for (const wchar_t* title : {qo::kPlayerWindowTitle, qo::kPlayerWindowTitleAlt}) {
    if (qol::IsPlayerMainWindowVisible(title)) {
      AfxMessageBox(L"Quelto Player already running");
      ::PostQuitMessage(0);
    }
  }
  if (EndIfPlayerStillRunning()) return FALSE;
  if (ResumeUnfinishedUpdate()) return FALSE;

  if (!dataFolderOurs) {
    // Nothing of the log reaches a refused folder; the line goes to the debug output.
    OutputDebugStringA("Data folder not safe, the player is not started\r\n");
    EndLauncher();
    return FALSE;
  }
  SetUpProgress();
  StartPlayer();
  m_nConnectTimer = SetTimer(qol::kConnectTimerId, qol::kConnectDelayMs);
  m_updatingPicture.ShowWindow(SW_HIDE);
  const std::wstring versionText = VersionTextForLabel();
  SetUpLabels(versionText);
  ShowStage(L"(1/4) Connecting to player...");
  WriteOwnPid();
  return TRUE;
}

void CqolauncherDlg::DoDataExchange() {
  m_progress.SubclassDlgItem(IDC_PROGRESS, this);
  m_versionLabel.SubclassDlgItem(IDC_VERSION_LABEL, this);
  m_loadingPicture.Attach(GetDlgItem(IDC_LOADING_PICTURE));
  m_updatingPicture.Attach(GetDlgItem(IDC_UPDATING_PICTURE));
}

// A player that survived the kill at the start: tell the user and close (OnClose kills it again).
bool CqolauncherDlg::EndIfPlayerStillRunning() {
  const qol::PlayerProcessResult found = qol::FindPlayerProcess(InstalledPlayerPath());
  // Anyone may run a program under the player's name that the kill cannot end; only the installed
  // player with its window stops the start.
  for (const qol::ForeignPlayerProcess& process : found.foreign) {
    WriteLogF("Process(%s:%d) is not the installed player, start goes on: %s\r\n", qo::kPlayerExeName,
              static_cast<int>(process.processId),
              qo::NarrowInCLocale(process.imagePath, qo::kImagePathNarrowBufferSize - 1).c_str());
  }
  switch (found.check) {
    case qol::PlayerProcessCheck::Found:
      WriteLog("MivoPlayer.exe is alive!! \r\n");
      AfxMessageBox(L"Quelto Player already running.\r\n     -- after 20~30 seconds, try again!!");
      ::PostQuitMessage(0);
      SendMessage(WM_CLOSE);
      return true;
    case qol::PlayerProcessCheck::SnapshotFailed:
      WriteLogF("Process SnapShot Query failed (code:%d) \r\n", static_cast<int>(found.errorCode));
      return false;
    case qol::PlayerProcessCheck::EnumerationFailed:
      WriteLogF("Process Query failed (code:%d) \r\n", static_cast<int>(found.errorCode));
      return false;
    default:
      return false;
  }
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

void CqolauncherDlg::SetUpLabels(const std::wstring& versionText) {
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

void CqolauncherDlg::WriteOwnPid() {
  const DWORD pid = ::GetCurrentProcessId();
  qo::UniqueHandle self(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
  if (!self) return;
  qo::WriteLauncherPidFile(pid);
  WriteLogF(" Write My PID(%d) ...\r\n", static_cast<int>(pid));
}
