// CWnd: a window handle with the calls the programs make on it, and the
// subclassing that routes a control's messages to virtual handlers.
#pragma once

#include <windows.h>

#include <string>

class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // Binds to an existing window without taking over its messages.
  BOOL Attach(HWND hwnd);
  HWND Detach();
  // Routes the window's messages through WindowProc (and so to the virtual handlers);
  // the window's own procedure does the default processing.
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();
  // Creates a child window owned by this object (destroyed with it).
  BOOL CreateChild(const wchar_t* className, const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                   DWORD exStyle = 0);

  BOOL IsWindow() const;
  HWND GetDlgItem(int id) const;
  HWND GetParent() const;
  BOOL SetWindowTextW(const wchar_t* text);
  std::wstring GetWindowTextW() const;
  BOOL GetClientRect(RECT* rect) const;
  BOOL GetWindowRect(RECT* rect) const;
  void Invalidate(BOOL erase = TRUE);
  void ValidateRect(const RECT* rect);
  void UpdateWindow();
  BOOL ShowWindow(int command);
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsIconic() const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  // Returns the timer id (0 on failure); WM_TIMER reaches the window's handler.
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
  BOOL KillTimer(UINT_PTR id);
  DWORD GetStyle() const;
  // With `swpFlags` non-zero the frame is recalculated (SWP_FRAMECHANGED is added).
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
  // The system owns `region` after a successful call.
  int SetWindowRgn(HRGN region, BOOL redraw);
  void SetFont(HFONT font, BOOL redraw = TRUE);
  HICON SetIcon(HICON icon, BOOL big);
  HMENU GetSystemMenu(BOOL revert) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // Message routing of a subclassed window. The default dispatches WM_PAINT,
  // WM_ERASEBKGND and WM_PRINTCLIENT to the handlers below and hands the rest to
  // the window's own procedure.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual void OnPaint();
  virtual BOOL OnEraseBkgnd(HDC hdc);
  // WM_PRINTCLIENT (PrintWindow, screenshots): draw the client area into `hdc`.
  virtual void OnPrintClient(HDC hdc, UINT flags);
  // Called by the message loops before a message for this window (or one of its
  // children) is dispatched; TRUE means it was consumed.
  virtual BOOL PreTranslateMessage(MSG* msg);

  // The object bound to a window by SubclassWindow or a dialog, if any.
  static CWnd* FromHandlePermanent(HWND hwnd);

 protected:
  // Default processing of the message being handled.
  virtual LRESULT Default();
  // Default processing of a given message.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  struct CurrentMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
  };
  CurrentMessage m_current;

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void ForgetWindow();
  WNDPROC m_pfnSuper = nullptr;
  bool m_bOwnsWindow = false;
};

// Binds `wnd` to `hwnd` for FromHandlePermanent (dialogs and subclassed windows).
void AfxBindWindow(HWND hwnd, CWnd* wnd);
void AfxUnbindWindow(HWND hwnd);
