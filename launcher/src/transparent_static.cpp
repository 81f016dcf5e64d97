/*
 * Paints a static control as if it were transparent. It copies the part of the loading bitmap that
 * lies behind the control, then draws the control's text over it in the set colour and with the
 * set flags.
 */
#include "transparent_static.h"

#include "../res/resource.h"

void CTransparentStatic::OnPaint() {
  CPaintDC dc(this);
  Draw(dc);
}

// Reports the background as erased without filling it, leaving the whole area to Draw.
BOOL CTransparentStatic::OnEraseBkgnd(HDC) {
  return TRUE;
}

void CTransparentStatic::OnPrintClient(HDC hdc, UINT) {
  Draw(hdc);
}

void CTransparentStatic::Draw(HDC hdc) {
  RECT client{};
  GetClientRect(&client);
  // Mapped into the parent's client coordinates, this rectangle's corner is the source offset in
  // the bitmap.
  RECT inParent{};
  GetWindowRect(&inParent);
  ::MapWindowPoints(nullptr, GetParent(), reinterpret_cast<POINT*>(&inParent), 2);

  CDC dc(hdc);
  CBitmap picture;
  if (picture.LoadBitmap(IDB_LOADING)) {
    CDC memory;
    if (memory.CreateCompatibleDC(hdc)) {
      CDCSelection selected(memory, picture);
      dc.BitBlt(0, 0, client.right, client.bottom, memory, inParent.left, inParent.top, SRCCOPY);
    }
  }
  const std::wstring text = GetWindowTextW();
  // With no text, only the background is drawn.
  if (text.empty()) return;
  CDCSelection font(hdc, reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(m_textColor);
  dc.DrawTextW(text.c_str(), static_cast<int>(text.size()), &client, m_drawFlags);
}
