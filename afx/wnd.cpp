/*
 * Binds CWnd objects to window handles through a window property. For a subclassed window it
 * routes messages through SubclassProc into the virtual WindowProc and its handlers, and the
 * replaced procedure does the default processing. SubclassWindow stores the object and the
 * replaced procedure as two properties. SubclassProc looks the object up on every message, records
 * that message for Default, and on WM_NCDESTROY unhooks the object before forwarding. Most
 * remaining methods pass m_hWnd straight to the matching Win32 call.
 */
#include "wnd.h"

namespace {

// Window properties: the CWnd object of a window, and the procedure our
// subclassing replaced (kept so messages still reach it once the object is gone).
constexpr wchar_t kWndProperty[] = L"qo.afx.CWnd";
constexpr wchar_t kSuperProperty[] = L"qo.afx.super";

}  // namespace

void AfxBindWindow(HWND hwnd, CWnd* wnd) {
  ::SetPropW(hwnd, kWndProperty, wnd);
}

void AfxUnbindWindow(HWND hwnd) {
  ::RemovePropW(hwnd, kWndProperty);
}

// Yields an object only while the property set by AfxBindWindow is present; a null handle gives
// nullptr without a property lookup.
CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  return hwnd ? static_cast<CWnd*>(::GetPropW(hwnd, kWndProperty)) : nullptr;
}

// Unsubclassing comes first so the window stops calling into this object; only a window made by
// CreateChild is destroyed, and only if the handle still names a live window.
CWnd::~CWnd() {
  if (m_pfnSuper) UnsubclassWindow();
  if (m_bOwnsWindow && m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

// Attach only records the handle: no property is set, so FromHandlePermanent does not find this
// object and no messages are routed. Attaching the same handle again succeeds; a null handle, or
// an object already holding another handle, fails.
BOOL CWnd::Attach(HWND hwnd) {
  if (hwnd && hwnd == m_hWnd) return TRUE;  // bound already
  if (!hwnd || m_hWnd) return FALSE;
  m_hWnd = hwnd;
  return TRUE;
}

// Clearing m_bOwnsWindow means the destructor will no longer destroy the window whose handle is
// returned.
HWND CWnd::Detach() {
  if (m_pfnSuper) UnsubclassWindow();
  HWND hwnd = m_hWnd;
  m_hWnd = nullptr;
  m_bOwnsWindow = false;
  return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  // Subclassing the same window twice succeeds without changing anything.
  if (hwnd && m_pfnSuper && hwnd == m_hWnd) return TRUE;  // bound already
  // Refused when the handle is null, this object already subclasses a window, it holds a different
  // handle, or another object is already bound to the window.
  if (!hwnd || m_pfnSuper || (m_hWnd && m_hWnd != hwnd) || FromHandlePermanent(hwnd)) {
    return FALSE;
  }
  m_hWnd = hwnd;
  // The object is bound before the procedure is swapped, so the first message reaching
  // SubclassProc already finds it.
  AfxBindWindow(hwnd, this);
  m_pfnSuper = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
  // SetWindowLongPtrW gives zero on failure; the binding is then removed again.
  if (!m_pfnSuper) {
    AfxUnbindWindow(hwnd);
    return FALSE;
  }
  ::SetPropW(hwnd, kSuperProperty, reinterpret_cast<HANDLE>(m_pfnSuper));
  return TRUE;
}

// A missing dialog item yields a null handle, which SubclassWindow rejects.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  return SubclassWindow(::GetDlgItem(parent->GetSafeHwnd(), static_cast<int>(id)));
}

HWND CWnd::UnsubclassWindow() {
  if (!m_pfnSuper) return nullptr;
  // When the window is already gone, only the object's own state is cleared.
  if (::IsWindow(m_hWnd)) {
    AfxUnbindWindow(m_hWnd);
    // Someone who subclassed the window after us still calls SubclassProc, which
    // then forwards to the saved procedure; otherwise our link is removed.
    const auto current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC));
    if (current == &CWnd::SubclassProc) {
      ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
      ::RemovePropW(m_hWnd, kSuperProperty);
    }
  }
  // m_hWnd is kept, so the object stays attached to the window as after Attach.
  m_pfnSuper = nullptr;
  return m_hWnd;
}

// Used on WM_NCDESTROY: the handle is about to become invalid, so it is dropped and the destructor
// will not destroy it again.
void CWnd::ForgetWindow() {
  UnsubclassWindow();
  m_hWnd = nullptr;
  m_bOwnsWindow = false;
}

LRESULT CALLBACK CWnd::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = FromHandlePermanent(hwnd);
  // Reached when no object is bound, or its object has unsubclassed: the message goes to the saved
  // procedure, or to DefWindowProcW if none was saved, and the property is dropped on
  // WM_NCDESTROY, the last message a window gets.
  if (!wnd || !wnd->m_pfnSuper) {
    auto super = reinterpret_cast<WNDPROC>(::GetPropW(hwnd, kSuperProperty));
    if (message == WM_NCDESTROY) ::RemovePropW(hwnd, kSuperProperty);
    if (super) return ::CallWindowProcW(super, hwnd, message, wParam, lParam);
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    // The procedure is copied before ForgetWindow clears m_pfnSuper, so WM_NCDESTROY still reaches
    // the original procedure after the object has let go.
    WNDPROC super = wnd->m_pfnSuper;
    wnd->ForgetWindow();
    ::RemovePropW(hwnd, kSuperProperty);
    return ::CallWindowProcW(super, hwnd, message, wParam, lParam);
  }
  // Handlers may pump messages (socket waits), so the current message nests.
  CurrentMessage saved = wnd->m_current;
  // Example: if OnPaint pumps a WM_TIMER, the inner call sets m_current to WM_TIMER and then
  // restores WM_PAINT, so Default inside OnPaint still processes WM_PAINT.
  wnd->m_current = CurrentMessage{message, wParam, lParam};
  LRESULT result = wnd->WindowProc(message, wParam, lParam);
  wnd->m_current = saved;
  return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      // The handler's BOOL is the message result; nonzero tells the system the background is
      // erased.
      return OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
    case WM_PRINTCLIENT:
      OnPrintClient(reinterpret_cast<HDC>(wParam), static_cast<UINT>(lParam));
      return 0;
    default:
      return DefWindowProc(message, wParam, lParam);
  }
}

void CWnd::OnPaint() {
  Default();
}

BOOL CWnd::OnEraseBkgnd(HDC) {
  return static_cast<BOOL>(Default());
}

void CWnd::OnPrintClient(HDC, UINT) {
  Default();
}

BOOL CWnd::PreTranslateMessage(MSG*) {
  return FALSE;
}

// Outside any handler m_current holds its zeros again, so Default then processes message 0.
LRESULT CWnd::Default() {
  return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::CreateChild(const wchar_t* className, const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent,
                       UINT id, DWORD exStyle) {
  // Fails when this object already holds a window or the parent has no handle; WS_CHILD is always
  // added and the child takes the parent's module instance.
  if (m_hWnd || !parent || !parent->GetSafeHwnd()) return FALSE;
  HWND hwnd = ::CreateWindowExW(
      exStyle, className, text, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
      parent->GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
      reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(parent->GetSafeHwnd(), GWLP_HINSTANCE)), nullptr);
  if (!hwnd) return FALSE;
  m_hWnd = hwnd;
  // Marks the window as owned, so the destructor destroys it.
  m_bOwnsWindow = true;
  return TRUE;
}

BOOL CWnd::IsWindow() const {
  return m_hWnd && ::IsWindow(m_hWnd);
}
HWND CWnd::GetDlgItem(int id) const {
  return ::GetDlgItem(m_hWnd, id);
}
HWND CWnd::GetParent() const {
  return ::GetParent(m_hWnd);
}
BOOL CWnd::SetWindowTextW(const wchar_t* text) {
  return ::SetWindowTextW(m_hWnd, text);
}

std::wstring CWnd::GetWindowTextW() const {
  int length = ::GetWindowTextLengthW(m_hWnd);
  // A zero length, or an error, gives an empty string without reading the text.
  if (length <= 0) return std::wstring();
  // One extra element holds the terminator GetWindowTextW writes; for example a 5-character title
  // gets a 6-element buffer, later resized to the 5 characters copied.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  int copied = ::GetWindowTextW(m_hWnd, text.data(), length + 1);
  text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  return text;
}

BOOL CWnd::GetClientRect(RECT* rect) const {
  return ::GetClientRect(m_hWnd, rect);
}
BOOL CWnd::GetWindowRect(RECT* rect) const {
  return ::GetWindowRect(m_hWnd, rect);
}

void CWnd::Invalidate(BOOL erase) {
  ::InvalidateRect(m_hWnd, nullptr, erase);
}
void CWnd::ValidateRect(const RECT* rect) {
  ::ValidateRect(m_hWnd, rect);
}
void CWnd::UpdateWindow() {
  ::UpdateWindow(m_hWnd);
}
BOOL CWnd::ShowWindow(int command) {
  return ::ShowWindow(m_hWnd, command);
}
BOOL CWnd::EnableWindow(BOOL enable) {
  return ::EnableWindow(m_hWnd, enable);
}
BOOL CWnd::IsIconic() const {
  return ::IsIconic(m_hWnd);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs) {
  return ::SetTimer(m_hWnd, id, elapseMs, nullptr);
}

BOOL CWnd::KillTimer(UINT_PTR id) {
  return ::KillTimer(m_hWnd, id);
}

DWORD CWnd::GetStyle() const {
  return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE));
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) {
  DWORD style = GetStyle();
  // Example: style 0x0F, remove 0x03, add 0x10 gives 0x1C. When the result equals the current
  // style, nothing is written and FALSE is returned.
  DWORD changed = (style & ~remove) | add;
  if (changed == style) return FALSE;
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(changed));
  if (swpFlags != 0) {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | swpFlags);
  }
  return TRUE;
}

int CWnd::SetWindowRgn(HRGN region, BOOL redraw) {
  return ::SetWindowRgn(m_hWnd, region, redraw);
}

// The redraw flag travels in the low word of lParam, as WM_SETFONT expects.
void CWnd::SetFont(HFONT font, BOOL redraw) {
  ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), MAKELPARAM(redraw, 0));
}

HICON CWnd::SetIcon(HICON icon, BOOL big) {
  // The reply of WM_SETICON is the icon previously set at that size.
  return reinterpret_cast<HICON>(
      ::SendMessageW(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

HMENU CWnd::GetSystemMenu(BOOL revert) const {
  return ::GetSystemMenu(m_hWnd, revert);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}
