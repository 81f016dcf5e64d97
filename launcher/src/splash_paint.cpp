// The splash window's painting, label colours and the close cross.
#include "common/log.h"
#include "common/staging_paths.h"
#include "../res/resource.h"
#include "close_area.h"
#include "launcher_ids.h"
#include "qolauncher_dlg.h"
#include "socket_error_marker.h"

void CqolauncherDlg::OnPaint() {
  WriteLog("OnPaint called \r\n");
  if (!IsIconic()) {
    CDialogEx::OnPaint();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  RECT client{};
  GetClientRect(&client);
  const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
  dc.DrawIcon(x, y, m_hIcon);
}

HBRUSH CqolauncherDlg::OnCtlColor(HDC hdc, HWND control, UINT ctlType) {
  HBRUSH brush = CDialogEx::OnCtlColor(hdc, control, ctlType);
  if (::GetDlgCtrlID(control) == IDC_VERSION_LABEL) {
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, qol::kLabelTextColor);
    return static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
  }
  return brush;
}

void CqolauncherDlg::OnLButtonDown(UINT flags, POINT point) {
  WriteLogF("OnButtonDown .... called  nFlags(%d)\r\n", static_cast<int>(flags));
  if (!m_link.IsConnected()) {
    qol::AppendSocketErrorMarker();
    WriteLogF("[socket] not connected .... create file (%s)\r\n", qo::kSocketErrorFile);
  }
  if (qol::IsInCloseArea(point.x, point.y)) {
    KillDialogTimers();
    SendMessage(WM_CLOSE);
  }
  CDialogEx::OnLButtonDown(flags, point);
}
