#include "updater/src/qoupdater_app.h"

#include <windows.h>

#include <commctrl.h>

#include "common/win_handle.h"
#include "updater/src/qoupdater_dlg.h"

namespace {

// Held for the life of the process: a second updater must not move the same files.
qo::UniqueHandle g_singleInstance;

bool ClaimSingleInstance() {
  g_singleInstance = qo::UniqueHandle(CreateMutexW(nullptr, TRUE, L"QOUpdater"));
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    g_singleInstance.Reset();
    return false;
  }
  return true;
}

}  // namespace

CqoupdaterApp theApp;

BOOL CqoupdaterApp::InitInstance() {
  if (!ClaimSingleInstance()) return FALSE;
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
