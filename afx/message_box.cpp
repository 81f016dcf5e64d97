/*
 * Builds the application's message box. The caption is the executable's file name without
 * directory or extension, the icon is chosen from the button type when none was given, and the
 * owner is the main window only when that window belongs to the calling thread.
 */
#include "message_box.h"

#include "app.h"
#include "wnd.h"

std::wstring AfxGetAppName() {
  wchar_t path[MAX_PATH] = {};
  DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  // GetModuleFileName returns the buffer size when the path was cut off, so the length is clamped
  // to the buffer.
  std::wstring name(path, length < MAX_PATH ? length : MAX_PATH);
  size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return name;
}

UINT AfxMessageBoxStyle(UINT type) {
  if (type & MB_ICONMASK) return type;
  switch (type & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL:
      return type | MB_ICONEXCLAMATION;
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return type | MB_ICONQUESTION;
    default:
      return type;
  }
}

int AfxMessageBox(const wchar_t* text, UINT type) {
  // Owning a window of another thread would make the box disable it across threads.
  HWND owner = nullptr;
  CWnd* mainWnd = AfxGetMainWnd();
  if (mainWnd && mainWnd->m_hWnd && ::IsWindow(mainWnd->m_hWnd) &&
      ::GetWindowThreadProcessId(mainWnd->m_hWnd, nullptr) == ::GetCurrentThreadId()) {
    owner = mainWnd->m_hWnd;
  }
  const std::wstring caption = AfxGetAppName();
  return ::MessageBoxW(owner, text, caption.c_str(), AfxMessageBoxStyle(type));
}
