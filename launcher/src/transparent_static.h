// A label that paints its own background from the loading picture, so its text sits on the
// picture whatever the dialog behind it shows.
#pragma once

#include "afx/afx.h"

class CTransparentStatic : public CStatic {
 public:
  void SetTextColor(COLORREF color) { m_textColor = color; }
  void SetDrawFlags(UINT flags) { m_drawFlags = flags; }

 protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(HDC hdc) override;
  void OnPrintClient(HDC hdc, UINT flags) override;

 private:
  void Draw(HDC hdc);

  COLORREF m_textColor = RGB(240, 240, 240);
  UINT m_drawFlags = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
};
