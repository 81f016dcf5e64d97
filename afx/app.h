// CWinApp: the program's one application object; afx provides the entry point.
#pragma once

#include <windows.h>

class CWnd;

class CWinApp {
 public:
  // The first object constructed becomes the application.
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  HINSTANCE m_hInstance = nullptr;
  CWnd* m_pMainWnd = nullptr;

  // FALSE: the program ends with ExitInstance's code; TRUE: Run's message loop follows.
  virtual BOOL InitInstance();
  virtual int ExitInstance();
  virtual int Run();
  // Idle processing between messages; the base does nothing and returns FALSE.
  virtual BOOL OnIdle(LONG count);

 protected:
  int m_nExitCode = 0;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
CWnd* AfxGetMainWnd();
// Body of the entry point: InitInstance, Run when it succeeded, ExitInstance.
int AfxWinMain(HINSTANCE instance);
