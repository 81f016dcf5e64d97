/*
 * Keeps the innermost modal window of each thread in a thread-local pointer that CModalScope sets
 * and restores in nested order. The application loop, the modal loop and the socket waits
 * therefore all route messages for that window and its children through its PreTranslateMessage.
 */
#include "message_pump.h"

#include "wnd.h"

namespace {
thread_local CWnd* t_modalWnd = nullptr;
}

CModalScope::CModalScope(CWnd* wnd) : m_pPrevious(t_modalWnd) {
  t_modalWnd = wnd;
}

CModalScope::~CModalScope() {
  t_modalWnd = m_pPrevious;
}

BOOL AfxPreTranslateMessage(MSG* msg) {
  CWnd* modal = t_modalWnd;
  if (!modal || !modal->m_hWnd || !msg->hwnd) return FALSE;
  if (msg->hwnd != modal->m_hWnd && !::IsChild(modal->m_hWnd, msg->hwnd)) return FALSE;
  return modal->PreTranslateMessage(msg);
}

BOOL AfxPumpWaitingMessages() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return FALSE;
    }
    if (!AfxPreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  return TRUE;
}
