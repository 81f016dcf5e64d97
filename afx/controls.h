// Controls bound by id: static text and picture, progress bar.
#pragma once

#include <windows.h>

#include "wnd.h"

class CStatic : public CWnd {
 public:
  // Creates a static child window with `id` in `parent`.
  BOOL Create(const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
};

class CProgressCtrl : public CWnd {
 public:
  // PBM_SETRANGE: both bounds travel as 16-bit halves.
  void SetRange(short lower, short upper);
  // PBM_GETRANGE: the window's own range.
  void GetRange(int& lower, int& upper) const;
  int SetPos(int pos);
};
