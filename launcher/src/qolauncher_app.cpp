#include "qolauncher_app.h"

#include <commctrl.h>

#include "qolauncher_dlg.h"

CqolauncherApp theApp;

BOOL CqolauncherApp::InitInstance() {
  m_instanceMutex = qo::UniqueHandle(::CreateMutexW(nullptr, TRUE, L"QOLauncher"));
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    m_instanceMutex.Reset();
    return FALSE;  // another launcher runs: no window, no log line
  }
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
