// Start-up and closing of the updater's dialog.
#include "updater/src/qoupdater_dlg.h"

#include <string>

#include "common/files/data_folder.h"
#include "common/staging/installed_version.h"
#include "common/log/log.h"
#include "common/base/player_interface.h"
#include "common/process/process_control.h"
#include "common/paths/staging_paths.h"
#include "common/window/splash_bar.h"
#include "updater/src/apply_steps.h"
#include "updater/src/resource.h"

namespace {

constexpr qo::SplashResources kSplashResources{IDR_MAINFRAME, IDB_PROGRESS_PICTURE, IDS_ABOUTBOX,
                                               IDM_ABOUTBOX,  IDD_ABOUTBOX,         IDC_VERSION_LABEL};
// In the dialog's client pixels: left 610 and top 352, with right 710 and bottom 368, which MoveTo
// turns into a width of 100 and a height of 16.
constexpr RECT kVersionLabelPlace = {610, 352, 610 + 100, 352 + 16};

void MoveTo(CWnd& control, const RECT& place) {
  control.MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
}

// Closed to users; a folder owned by another account is judged here and never written through.
void CreateDataFolders() {
  // The count passed on must match this array's length, here one folder.
  static constexpr const char* kLogsOnly[] = {"Logs"};
  qo::PrepareDataFolder(kLogsOnly, 1);
}

}  // namespace

CqoupdaterDlg::CqoupdaterDlg() : CSplashDialog(IDD_QOUPDATER_DIALOG, kSplashResources) {}

// Recorded and player processes are killed before the staged files are counted and before the
// timers start. Progress then ticks every 200 ms, and the one-shot apply fires after 800 ms.
BOOL CqoupdaterDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CreateDataFolders();
  WriteLog("\r\n========== Start QOUpdater ===============\r\n");
  WriteDataFolderNotes();
  WriteLogF("Current Version : %s \r\n", GetInstalledVersion());
  AddAboutMenuItem();
  SetWindowIcons();

  KillRecordedProcesses(qou::TheApplySteps().KillPauseMs());
  KillPlayerProcesses();

  ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
  SetWindowTextW(L"QO Updater");
  ShapeWindowAndShowPicture();
  RefuseWhilePlayerWindowShows();

  // Remaining starts equal to the total; the apply counts it down through FilesHandled.
  m_nTotalFiles = m_nRemainingFiles = m_apply.CountStagedFiles();
  SetUpProgressBar();
  m_nProgressTimer = SetTimer(kProgressTimerId, kProgressTimerMs);
  m_nApplyTimer = SetTimer(kApplyTimerId, kApplyTimerMs);
  CheckOwnPath();
  ShowInstalledVersion();
  return TRUE;
}

void CqoupdaterDlg::DoDataExchange() {
  // Each control is bound only while it has no window yet, so a repeated exchange does not
  // subclass it twice.
  if (m_progress.GetSafeHwnd() == nullptr) m_progress.SubclassDlgItem(IDC_PROGRESS, this);
  if (m_versionLabel.GetSafeHwnd() == nullptr) m_versionLabel.SubclassDlgItem(IDC_VERSION_LABEL, this);
}

// The version label is drawn without a background: the dialog paints the picture behind it.
void CqoupdaterDlg::ShapeWindowAndShowPicture() {
  CBitmap picture = ShapeWindowToPicture();
  if (picture.GetSafeHandle() != nullptr) SetBackgroundImage(picture.Detach(), BackgroundLayout::Tile, TRUE);
}

void CqoupdaterDlg::RefuseWhilePlayerWindowShows() {
  // Both titles are tried. If either window is visible, a message box shows and the quit message
  // is posted. With both visible, the box shows twice.
  for (const wchar_t* title : {qo::kPlayerWindowTitle, qo::kPlayerWindowTitleAlt}) {
    HWND player = FindWindowW(qo::kPlayerWindowClass, title);
    if (player == nullptr || !::IsWindowVisible(player)) continue;
    AfxMessageBox(L"Quelto Player already running", MB_OK);
    PostQuitMessage(0);
  }
}

void CqoupdaterDlg::SetUpProgressBar() {
  qo::SetUpSplashBar(m_progress, m_nTotalFiles, TRUE);
  m_progress.SetPos(1);
}

void CqoupdaterDlg::CheckOwnPath() {
  wchar_t ownPath[512] = {};
  GetModuleFileNameW(nullptr, ownPath, 512);
  // A module name with no backslash at all is treated as an error and closes the dialog through
  // WM_CLOSE, which runs OnClose.
  if (std::wstring(ownPath).find(L'\\') != std::wstring::npos) return;
  AfxMessageBox(L"Current path error", MB_OK);
  SendMessage(WM_CLOSE);
}

void CqoupdaterDlg::ShowInstalledVersion() {
  std::wstring version;
  QueryInstalledVersion(version);
  MoveTo(m_versionLabel, kVersionLabelPlace);
  m_versionLabel.SetWindowTextW(version.c_str());
}

void CqoupdaterDlg::OnClose() {
  // Both timers stop first, so neither a tick nor the apply can fire while the processes are
  // killed and the dialog quits.
  KillTimer(m_nProgressTimer);
  KillTimer(m_nApplyTimer);
  KillRecordedProcesses(qou::TheApplySteps().KillPauseMs());
  KillPlayerProcesses();
  PostQuitMessage(0);
  CDialog::OnClose();
}
