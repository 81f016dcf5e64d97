#include "qolauncher_app.h"

#include <commctrl.h>

#include "qolauncher_dlg.h"

CqolauncherApp theApp;

BOOL CqolauncherApp::InitInstance() {
  if (!m_instance.Claim(L"QOLauncher")) return FALSE;  // another launcher runs: no window, no log line
  INITCOMMONCONTROLSEX controls{8, 0xFF};
  ::InitCommonControlsEx(&controls);
  CWinApp::InitInstance();
  if (!AfxSocketInit()) return FALSE;

  CqolauncherDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}
