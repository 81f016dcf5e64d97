// The message pumping shared by the modal loop and the socket waits.
#pragma once

#include <windows.h>

class CWnd;

// Marks `wnd` as the innermost modal window of the calling thread for its lifetime.
class CModalScope {
 public:
  explicit CModalScope(CWnd* wnd);
  ~CModalScope();
  CModalScope(const CModalScope&) = delete;
  CModalScope& operator=(const CModalScope&) = delete;

 private:
  CWnd* m_pPrevious;
};

// Offers `msg` to PreTranslateMessage of the innermost modal window of the thread
// when the message is for that window or one of its children; TRUE when consumed.
BOOL AfxPreTranslateMessage(MSG* msg);
// Translates and dispatches every waiting message. Returns FALSE when WM_QUIT was
// taken (it is posted again so the outer loop sees it).
BOOL AfxPumpWaitingMessages();
