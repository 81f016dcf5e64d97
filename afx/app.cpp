/*
 * Keeps the single application object in a file-local pointer and drives the program's lifetime.
 * The entry points pass the instance handle to AfxWinMain, which calls InitInstance, then Run's
 * message loop, then ExitInstance. Run offers each message to the thread's innermost modal window
 * before translating and dispatching it, and keeps WM_QUIT's code for ExitInstance to return.
 */
#include "app.h"

#include "message_pump.h"
#include "wnd.h"

namespace {
CWinApp* g_pApp = nullptr;
}

CWinApp::CWinApp() {
  // Later objects leave the first one in place. The destructor clears the pointer only when it
  // names this object.
  if (!g_pApp) g_pApp = this;
}

CWinApp::~CWinApp() {
  if (g_pApp == this) g_pApp = nullptr;
}

BOOL CWinApp::InitInstance() {
  return TRUE;
}

int CWinApp::ExitInstance() {
  return m_nExitCode;
}

int CWinApp::Run() {
  MSG msg;
  for (;;) {
    BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      m_nExitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (got == -1) break;
    if (!AfxPreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  return ExitInstance();
}

BOOL CWinApp::OnIdle(LONG) {
  return FALSE;
}

CWinApp* AfxGetApp() {
  return g_pApp;
}

HINSTANCE AfxGetInstanceHandle() {
  if (g_pApp && g_pApp->m_hInstance) return g_pApp->m_hInstance;
  return ::GetModuleHandleW(nullptr);
}

CWnd* AfxGetMainWnd() {
  return g_pApp ? g_pApp->m_pMainWnd : nullptr;
}

int AfxWinMain(HINSTANCE instance) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  app->m_hInstance = instance;
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}

// The entry point lives beside CWinApp so that a program's application object
// pulls it out of the static library. WinMain serves programs linked without
// -municode.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  return AfxWinMain(instance);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return AfxWinMain(instance);
}
