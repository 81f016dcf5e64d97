// The splash window's logged painting and the close cross.
#include "common/log/log.h"
#include "common/paths/staging_paths.h"
#include "../res/resource.h"
#include "close_area.h"
#include "launcher_ids.h"
#include "qolauncher_dlg.h"
#include "socket_error_marker.h"

// Every paint is logged.
void CqolauncherDlg::OnPaint() {
  WriteLog("OnPaint called \r\n");
  CSplashDialog::OnPaint();
}

void CqolauncherDlg::OnLButtonDown(UINT flags, POINT point) {
  WriteLogF("OnButtonDown .... called  nFlags(%d)\r\n", static_cast<int>(flags));
  // Any click while the link is unconnected appends to the marker file, whether or not the click
  // closes the window.
  if (!m_link.IsConnected()) {
    qol::AppendSocketErrorMarker();
    WriteLogF("[socket] not connected .... create file (%s)\r\n", qo::kSocketErrorFile);
  }
  // Only a click in the close area closes the window, with the timers killed first. The click
  // still reaches the base handler afterwards.
  if (qol::IsInCloseArea(point.x, point.y)) {
    KillDialogTimers();
    SendMessage(WM_CLOSE);
  }
  CDialogEx::OnLButtonDown(flags, point);
}
