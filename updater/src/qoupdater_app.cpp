#include "updater/src/qoupdater_app.h"

#include <windows.h>

#include <commctrl.h>

#include "common/process/dll_search.h"
#include "common/log/log.h"
#include "common/process/single_instance.h"
#include "updater/src/qoupdater_dlg.h"

namespace {

// A second updater must not move the same files. The launcher an updater starts does not hand
// straight back (the relaunch mark), so nothing needs to wait for the previous one to end.
qo::SingleInstance g_instance;

}  // namespace

CqoupdaterApp theApp;

BOOL CqoupdaterApp::InitInstance() {
  // Started elevated from C:\Windows\Temp, where anyone may drop a DLL beside it.
  if (const unsigned long error = qo::RestrictDllSearch())
    WriteLogF("SetDefaultDllDirectories failed (code:%lu)\r\n", error);
  if (!g_instance.Claim(L"QOUpdater")) return FALSE;
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
  CWinApp::InitInstance();

  CqoupdaterDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}
