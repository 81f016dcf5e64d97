/*
 * Provides the splash dialogs' common shell. It loads the icon, adds the about entry to the system
 * menu, fits the window to its picture as a rounded region, paints the icon when minimised, and
 * draws the version label transparently. PreTranslateMessage never calls the base class, so dialog
 * keyboard navigation does not run.
 */
#include "common/window/splash_dialog.h"

#include "common/window/about_dlg.h"
#include "common/window/splash_bar.h"
#include "common/window/window_centre.h"

CSplashDialog::CSplashDialog(UINT templateId, const qo::SplashResources& resources, CWnd* parent)
    : CDialogEx(templateId, parent), m_resources(resources) {
  m_hIcon = ::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(resources.iconId));
}

void CSplashDialog::AddAboutMenuItem() {
  wchar_t text[256] = {};
  // A string that fails to load or loads empty adds neither the separator nor the entry.
  if (::LoadStringW(AfxGetInstanceHandle(), m_resources.aboutTextId, text, 256) <= 0 || text[0] == L'\0') return;
  HMENU systemMenu = GetSystemMenu(FALSE);
  if (systemMenu == nullptr) return;
  ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(systemMenu, MF_STRING, m_resources.aboutCommandId, text);
}

void CSplashDialog::SetWindowIcons() {
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
}

CBitmap CSplashDialog::ShapeWindowToPicture() {
  CBitmap picture;
  // If the picture fails to load, the empty bitmap is returned before the window is resized or
  // reshaped.
  if (!picture.LoadBitmap(m_resources.pictureId)) return picture;
  const SIZE size = picture.GetSize();
  // The template's dialog units give the picture's size only with the Windows dialog font's
  // metrics; other font metrics (Wine's) would cut the picture and its rounded corners.
  qo::SizeAndCentreOnWorkArea(m_hWnd, size.cx, size.cy);
  CRgn region;
  if (region.CreateRoundRectRgn(0, 0, size.cx, size.cy, kWindowCorner, kWindowCorner) &&
      SetWindowRgn(region, TRUE) != 0) {
    // The region is detached only when SetWindowRgn succeeded. On failure, CRgn still deletes it.
    region.Detach();  // the system owns it now
  }
  return picture;
}

void CSplashDialog::OnPaint() {
  if (!IsIconic()) {
    CDialogEx::OnPaint();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  RECT client{};
  GetClientRect(&client);
  // This centres the icon with rounding. A client 37 pixels wide and a 32-pixel icon give (37 - 32
  // + 1) / 2 = 3.
  const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
  dc.DrawIcon(x, y, m_hIcon);
}

void CSplashDialog::OnSysCommand(UINT id, LPARAM lParam) {
  // The system keeps the low four bits of system command ids for itself, so they are masked before
  // comparing.
  if ((id & 0xFFF0) == m_resources.aboutCommandId) {
    CAboutDlg about(m_resources.aboutDialogId);
    about.DoModal();
    return;
  }
  CDialogEx::OnSysCommand(id, lParam);
}

HCURSOR CSplashDialog::OnQueryDragIcon() {
  return static_cast<HCURSOR>(m_hIcon);
}

HBRUSH CSplashDialog::OnCtlColor(HDC hdc, HWND control, UINT ctlType) {
  HBRUSH brush = CDialogEx::OnCtlColor(hdc, control, ctlType);
  if (static_cast<UINT>(::GetDlgCtrlID(control)) != m_resources.versionLabelId) return brush;
  ::SetBkMode(hdc, TRANSPARENT);
  ::SetTextColor(hdc, qo::kSplashTextColor);
  // The hollow brush leaves the label's background unpainted, so the picture shows behind the
  // text.
  return static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
}

BOOL CSplashDialog::PreTranslateMessage(MSG* msg) {
  ::Sleep(kMessagePauseMs);
  // Only Enter's key-down returns TRUE and is swallowed. Every other message returns FALSE and is
  // dispatched without the base class's keyboard processing.
  return msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN;
}
