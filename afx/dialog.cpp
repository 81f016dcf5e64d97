/*
 * Runs a dialog resource as a modeless window under its own modal loop, so its messages still pass
 * through AfxPreTranslateMessage. DoModal picks an owner, marks the dialog as the thread's modal
 * window, creates it with this object as the creation parameter, and disables the owner until the
 * loop stops. DialogProc stores the object in DWLP_USER on WM_INITDIALOG and saves the current
 * message around each dispatch, and Dispatch maps messages to virtual handlers. A handler that
 * calls Default makes the procedure return FALSE, so the dialog manager does its own processing.
 */
#include "dialog.h"

#include <windowsx.h>

#include "app.h"
#include "message_pump.h"

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

// A dialog destroyed while its window still exists closes the window here. The background bitmap
// is deleted only when ownership was handed over.
CDialog::~CDialog() {
  if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
  if (m_bOwnsBackground && m_hBackground) ::DeleteObject(m_hBackground);
}

INT_PTR CDialog::DoModal() {
  HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  CWnd* mainWnd = AfxGetMainWnd();
  // Without an explicit parent, the main window owns the dialog, unless the dialog is itself the
  // main window. A stale owner handle is dropped.
  if (!owner && mainWnd && mainWnd != this) owner = mainWnd->GetSafeHwnd();
  if (owner && !::IsWindow(owner)) owner = nullptr;

  m_nModalResult = -1;
  // Set before creation because an OnInitDialog that calls EndDialog, or a WM_NCDESTROY, clears
  // it. A dialog that ended during creation then skips both the show and the loop.
  m_bModalRunning = true;
  CModalScope scope(this);
  HWND hwnd = ::CreateDialogParamW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), owner, &CDialog::DialogProc,
                                   reinterpret_cast<LPARAM>(this));
  if (!hwnd) {
    m_bModalRunning = false;
    return -1;
  }
  // The owner is re-enabled afterwards only if this call disabled it, so an owner that was already
  // disabled stays disabled.
  const bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
  if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
  if (m_bModalRunning && m_hWnd && !::IsWindowVisible(m_hWnd)) ::ShowWindow(m_hWnd, SW_SHOWNORMAL);

  const bool quit = !RunModalLoop();

  if (ownerWasEnabled) ::EnableWindow(owner, TRUE);
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    ::DestroyWindow(m_hWnd);
  }
  m_hWnd = nullptr;
  // When the loop ended on WM_QUIT, the result is -1 whatever EndDialog was given.
  return quit ? -1 : m_nModalResult;
}

bool CDialog::RunModalLoop() {
  while (m_bModalRunning) {
    MSG msg;
    BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // Posted again so the loop that called DoModal ends as well.
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    // GetMessage returns -1 on error; the loop gives up and DoModal reports -1.
    if (got == -1) return false;
    if (!AfxPreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  return true;
}

void CDialog::EndDialog(INT_PTR result) {
  m_nModalResult = result;
  m_bModalRunning = false;
  // Wakes the modal loop when called from a handler of another thread's message.
  if (m_hWnd) ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
}

void CDialog::SetBackgroundImage(HBITMAP bitmap, BackgroundLayout, BOOL autoDestroy) {
  // Setting the same handle again keeps it alive; a different owned bitmap is deleted first. A
  // null bitmap is never owned.
  if (m_bOwnsBackground && m_hBackground && m_hBackground != bitmap) {
    ::DeleteObject(m_hBackground);
  }
  m_hBackground = bitmap;
  m_bOwnsBackground = bitmap && autoDestroy;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CDialog::DrawBackground(HDC hdc) {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  DrawBackgroundImage(hdc, client, m_hBackground);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CDialog* dialog = nullptr;
  if (message == WM_INITDIALOG) {
    dialog = reinterpret_cast<CDialog*>(lParam);
    dialog->m_hWnd = hwnd;
    ::SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(dialog));
    AfxBindWindow(hwnd, dialog);
  } else {
    dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
  }
  if (!dialog) return FALSE;  // messages before WM_INITDIALOG (WM_SETFONT)
  if (message == WM_NCDESTROY) {
    AfxUnbindWindow(hwnd);
    ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    dialog->m_hWnd = nullptr;
    // A window destroyed by any other path also ends the modal loop.
    dialog->m_bModalRunning = false;
    return FALSE;
  }
  // Handlers may pump messages (socket waits), so the current message nests.
  CurrentMessage savedMessage = dialog->m_current;
  bool savedDefault = dialog->m_bDefaultWanted;
  dialog->m_current = CurrentMessage{message, wParam, lParam};
  dialog->m_bDefaultWanted = false;
  INT_PTR result = dialog->Dispatch(message, wParam, lParam);
  dialog->m_current = savedMessage;
  dialog->m_bDefaultWanted = savedDefault;
  return result;
}

INT_PTR CDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  // A dialog procedure returns FALSE for default processing; otherwise the
  // message's result travels in DWLP_MSGRESULT, except for the few messages whose
  // result the procedure returns itself.
  auto handled = [this](LRESULT value) -> INT_PTR {
    // When the handler called Default, the message goes to the dialog manager and the handler's
    // value is dropped.
    if (m_bDefaultWanted) return FALSE;
    if (m_hWnd) ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, value);
    return TRUE;
  };
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_PAINT:
      OnPaint();
      return handled(0);
    case WM_ERASEBKGND:
      return handled(OnEraseBkgnd(reinterpret_cast<HDC>(wParam)));
    case WM_TIMER:
      OnTimer(static_cast<UINT_PTR>(wParam));
      return handled(0);
    case WM_CLOSE:
      OnClose();
      return handled(0);
    case WM_LBUTTONDOWN:
      OnLButtonDown(static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return handled(0);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // Subtracting WM_CTLCOLORMSGBOX turns the seven consecutive colour messages into indexes 0
      // to 6, which OnCtlColor adds back. Colour messages return the brush directly rather than
      // through DWLP_MSGRESULT.
      return reinterpret_cast<INT_PTR>(
          OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), message - WM_CTLCOLORMSGBOX));
    case WM_SYSCOMMAND:
      OnSysCommand(static_cast<UINT>(wParam), lParam);
      return handled(0);
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(OnQueryDragIcon());
    case WM_COMMAND:
      // Menu or accelerator commands (lParam 0) and button clicks with IDOK or IDCANCEL reach OnOK
      // or OnCancel. Every other command gets default processing.
      if (lParam == 0 || HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) {
          OnOK();
          return handled(0);
        }
        if (LOWORD(wParam) == IDCANCEL) {
          OnCancel();
          return handled(0);
        }
      }
      return FALSE;
    default: {
      LRESULT result = 0;
      // Messages OnMessage does not claim return FALSE, so the dialog manager processes them.
      return OnMessage(message, wParam, lParam, result) ? handled(result) : FALSE;
    }
  }
}

LRESULT CDialog::Default() {
  // The dialog manager runs its default processing once the procedure returns FALSE.
  m_bDefaultWanted = true;
  return 0;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

BOOL CDialog::OnInitDialog() {
  DoDataExchange();
  return TRUE;
}

void CDialog::DoDataExchange() {}

void CDialog::OnPaint() {
  Default();
}

BOOL CDialog::OnEraseBkgnd(HDC hdc) {
  // Without a background image, erasing is left to the dialog manager. Default's 0 is discarded,
  // since handled then returns FALSE.
  if (!m_hBackground) return static_cast<BOOL>(Default());
  DrawBackground(hdc);
  return TRUE;
}

void CDialog::OnTimer(UINT_PTR) {
  Default();
}
void CDialog::OnClose() {
  Default();
}
void CDialog::OnLButtonDown(UINT, POINT) {
  Default();
}

HBRUSH CDialog::OnCtlColor(HDC hdc, HWND control, UINT ctlType) {
  // The window manager's colours, as the dialog manager would give them.
  return reinterpret_cast<HBRUSH>(
      DefWindowProc(WM_CTLCOLORMSGBOX + ctlType, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(control)));
}

void CDialog::OnSysCommand(UINT, LPARAM) {
  Default();
}

HCURSOR CDialog::OnQueryDragIcon() {
  return nullptr;
}

void CDialog::OnOK() {
  EndDialog(IDOK);
}

void CDialog::OnCancel() {
  EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  // IsDialogMessage handles Tab, arrows, Enter and Escape for the dialog's controls; with no
  // window, nothing is consumed.
  return m_hWnd && ::IsDialogMessageW(m_hWnd, msg);
}

BOOL CDialog::OnMessage(UINT, WPARAM, LPARAM, LRESULT&) {
  return FALSE;
}
