// Start-up, closing and painting of the updater's dialog.
#include "updater/src/qoupdater_dlg.h"

#include <string>

#include "common/installed_version.h"
#include "common/log.h"
#include "common/player_interface.h"
#include "common/process_control.h"
#include "common/staging_paths.h"
#include "common/window_centre.h"
#include "updater/src/about_dlg.h"
#include "updater/src/resource.h"
#include "updater/src/step_seam.h"

namespace {

constexpr int kRegionCornerSize = 18;
constexpr RECT kProgressBarPlace = {55, 277, 55 + 550, 277 + 24};
constexpr RECT kVersionLabelPlace = {610, 352, 610 + 100, 352 + 16};
constexpr COLORREF kLabelTextColor = RGB(240, 240, 240);

void MoveTo(CWnd& control, const RECT& place) {
  control.MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
}

void CreateDataFolders() {
  CreateDirectoryA(qo::kDataFolder, nullptr);
  CreateDirectoryA(qo::kLogFolder, nullptr);
}

}  // namespace

CqoupdaterDlg::CqoupdaterDlg() : CDialog(IDD_QOUPDATER_DIALOG) {
  m_hIcon = LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

BOOL CqoupdaterDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CreateDataFolders();
  WriteLog("\r\n========== Start QOUpdater ===============\r\n");
  WriteLogF("Current Version : %s \r\n", GetInstalledVersion());
  AddAboutMenuItem();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  KillRecordedProcesses(qou::kKillPauseMs);
  KillPlayerProcesses();

  ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
  SetWindowTextW(L"QO Updater");
  ShapeWindowToPicture();
  RefuseWhilePlayerWindowShows();

  m_nTotalFiles = m_nRemainingFiles = m_apply.CountStagedFiles();
  SetUpProgressBar();
  m_nProgressTimer = SetTimer(kProgressTimerId, kProgressTimerMs);
  m_nApplyTimer = SetTimer(kApplyTimerId, kApplyTimerMs);
  CheckOwnPath();
  ShowInstalledVersion();
  return TRUE;
}

void CqoupdaterDlg::DoDataExchange() {
  if (m_progress.GetSafeHwnd() == nullptr) m_progress.SubclassDlgItem(IDC_PROGRESS, this);
  if (m_versionLabel.GetSafeHwnd() == nullptr) m_versionLabel.SubclassDlgItem(IDC_VERSION_LABEL, this);
}

void CqoupdaterDlg::AddAboutMenuItem() {
  wchar_t text[256] = {};
  if (LoadStringW(AfxGetInstanceHandle(), IDS_ABOUTBOX, text, 256) <= 0 || text[0] == L'\0') return;
  HMENU systemMenu = GetSystemMenu(FALSE);
  if (systemMenu == nullptr) return;
  AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, text);
}

void CqoupdaterDlg::ShapeWindowToPicture() {
  CBitmap picture;
  if (!picture.LoadBitmap(IDB_PROGRESS_PICTURE)) return;
  const SIZE size = picture.GetSize();
  // Dialog units follow the system font; the picture is what must fill the window.
  qo::SizeAndCentreOnWorkArea(m_hWnd, size.cx, size.cy);
  CRgn region;
  if (region.CreateRoundRectRgn(0, 0, size.cx, size.cy, kRegionCornerSize, kRegionCornerSize) &&
      SetWindowRgn(region, TRUE) != 0)
    region.Detach();
  // The version label is drawn without a background: the dialog paints the picture behind it.
  SetBackgroundImage(picture.Detach(), BackgroundLayout::Tile, TRUE);
}

void CqoupdaterDlg::RefuseWhilePlayerWindowShows() {
  for (const wchar_t* title : {qo::kPlayerWindowTitle, qo::kPlayerWindowTitleAlt}) {
    HWND player = FindWindowW(qo::kPlayerWindowClass, title);
    if (player == nullptr || !::IsWindowVisible(player)) continue;
    AfxMessageBox(L"Quelto Player already running", MB_OK);
    PostQuitMessage(0);
  }
}

void CqoupdaterDlg::SetUpProgressBar() {
  m_bShowPercent = TRUE;
  m_clrStart = RGB(3, 217, 217);
  m_clrEnd = RGB(255, 0, 122);
  m_clrText = RGB(240, 240, 240);
  m_clrBackground = RGB(240, 240, 240);

  MoveTo(m_progress, kProgressBarPlace);
  m_progress.SetRange(0, m_nTotalFiles);
  m_progress.SetPos(0);
  m_progress.ShowPercent(m_bShowPercent);
  m_progress.SetStartColor(m_clrStart);
  m_progress.SetEndColor(m_clrEnd);
  m_progress.SetTextColor(m_clrText);
  m_progress.SetBkColor(m_clrBackground);
  m_progress.SetWindowTextW(L"qo_progress");
  m_progress.SetPos(1);
}

void CqoupdaterDlg::CheckOwnPath() {
  wchar_t ownPath[512] = {};
  GetModuleFileNameW(nullptr, ownPath, 512);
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
  KillTimer(m_nProgressTimer);
  KillTimer(m_nApplyTimer);
  KillRecordedProcesses(qou::kKillPauseMs);
  KillPlayerProcesses();
  PostQuitMessage(0);
  CDialog::OnClose();
}

void CqoupdaterDlg::OnSysCommand(UINT id, LPARAM lParam) {
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
    return;
  }
  CDialog::OnSysCommand(id, lParam);
}

void CqoupdaterDlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  RECT client;
  GetClientRect(&client);
  const int iconWidth = GetSystemMetrics(SM_CXICON);
  const int iconHeight = GetSystemMetrics(SM_CYICON);
  const int x = (client.right - client.left - iconWidth + 1) / 2;
  const int y = (client.bottom - client.top - iconHeight + 1) / 2;
  DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
}

HCURSOR CqoupdaterDlg::OnQueryDragIcon() {
  return static_cast<HCURSOR>(m_hIcon);
}

HBRUSH CqoupdaterDlg::OnCtlColor(HDC hdc, HWND control, UINT controlType) {
  if (::GetDlgCtrlID(control) != IDC_VERSION_LABEL) return CDialog::OnCtlColor(hdc, control, controlType);
  SetBkMode(hdc, TRANSPARENT);
  ::SetTextColor(hdc, kLabelTextColor);
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

// Every message is paced by 10 ms; Enter would end the dialog and is dropped. The base is not
// called, so the dialog's keyboard navigation stays off.
BOOL CqoupdaterDlg::PreTranslateMessage(MSG* msg) {
  Sleep(10);
  return msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN;
}
