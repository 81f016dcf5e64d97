/*
 * Thin wrappers that create a static child through CWnd's CreateChild and drive a progress bar by
 * sending it common-control messages; GetRange reads both bounds back from the window in one
 * PBRANGE structure.
 */
#include "controls.h"

#include <commctrl.h>

BOOL CStatic::Create(const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateChild(L"STATIC", text, style, rect, parent, id);
}

void CProgressCtrl::SetRange(short lower, short upper) {
  ::SendMessageW(m_hWnd, PBM_SETRANGE, 0, MAKELPARAM(lower, upper));
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
  PBRANGE range{};
  ::SendMessageW(m_hWnd, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  lower = range.iLow;
  upper = range.iHigh;
}

int CProgressCtrl::SetPos(int pos) {
  return static_cast<int>(::SendMessageW(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(pos), 0));
}
