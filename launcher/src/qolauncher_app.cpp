#include "qolauncher_app.h"

#include <commctrl.h>

#include "common/process/dll_search.h"
#include "common/log/log.h"
#include "qolauncher_dlg.h"

CqolauncherApp theApp;

BOOL CqolauncherApp::InitInstance() {
  // Started elevated; no DLL may come from the launcher's folder or the current directory.
  if (const unsigned long error = qo::RestrictDllSearch())
    WriteLogF("SetDefaultDllDirectories failed (code:%lu)\r\n", error);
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
