/*
 * Replaces a progress control's painting with colour bands planned by the gradient helpers, drawn
 * off-screen and optionally overlaid with a centred percentage. SetRange and SetPos keep
 * full-width copies of the range and position, and PaintBar works from those copies rather than
 * from the window's own values. Both WM_PAINT and WM_PRINTCLIENT go through PaintBar. CCustomMemDC
 * buffers the bands and copies them onto the target when DrawGradient returns, so the percentage
 * text is drawn on the target afterwards.
 */
#include "common/window/gradient_progress.h"

#include <commctrl.h>

#include <string>

#include "common/window/gradient_geometry.h"

// m_hDC starts as the target, so every early return below leaves a wrapper that draws straight
// onto the target.
CCustomMemDC::CCustomMemDC(HDC target) : m_hTarget(target) {
  m_hDC = target;
  // Printer contexts skip the buffer because m_bMemDC stays false, and the destructor then copies
  // nothing.
  if (::GetDeviceCaps(target, TECHNOLOGY) == DT_RASPRINTER) return;
  ::GetClipBox(target, &m_rect);
  HDC memory = ::CreateCompatibleDC(target);
  if (!memory) return;  // draw directly rather than not at all
  // The bitmap covers only the clip box. A clip box of (10,20)-(110,70) gives a 100 by 50 bitmap.
  if (!m_bitmap.CreateCompatibleBitmap(target, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top)) {
    ::DeleteDC(memory);
    return;
  }
  m_hOldBitmap = ::SelectObject(memory, m_bitmap);
  ::SetWindowOrgEx(memory, m_rect.left, m_rect.top, nullptr);
  m_hDC = memory;
  m_bOwnsDC = true;
  m_bMemDC = true;
}

CCustomMemDC::~CCustomMemDC() {
  // Without a memory DC everything went straight to the target and there is nothing to copy.
  if (!m_bMemDC) return;
  ::BitBlt(m_hTarget, m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, m_hDC,
           m_rect.left, m_rect.top, SRCCOPY);
  ::SelectObject(m_hDC, m_hOldBitmap);
  // CDC deletes the memory DC, then m_bitmap deletes the bitmap.
}

CGradientProgressCtrl::CGradientProgressCtrl() : m_clrBkGround(::GetSysColor(COLOR_BTNFACE)) {}

CGradientProgressCtrl::~CGradientProgressCtrl() = default;

void CGradientProgressCtrl::SetRange(int lower, int upper) {
  m_nLower = lower;
  m_nUpper = upper;
  // The window takes shorts, so bounds above 32767 reach it cut to their low 16 bits. The full
  // values stay in m_nLower and m_nUpper for painting.
  CProgressCtrl::SetRange(static_cast<short>(lower), static_cast<short>(upper));
}

int CGradientProgressCtrl::SetPos(int pos) {
  m_nPos = pos;
  return CProgressCtrl::SetPos(pos);
}

bool CGradientProgressCtrl::IsVertical() const {
  return (GetStyle() & PBS_VERTICAL) != 0;
}

void CGradientProgressCtrl::OnPaint() {
  CPaintDC dc(this);
  PaintBar(dc);
}

// Erasing is skipped, because PaintBar paints the client area itself and an extra erase would only
// flash.
BOOL CGradientProgressCtrl::OnEraseBkgnd(HDC) {
  return TRUE;
}

void CGradientProgressCtrl::OnPrintClient(HDC hdc, UINT) {
  PaintBar(hdc);
}

void CGradientProgressCtrl::PaintBar(HDC hdc) {
  RECT client{};
  GetClientRect(&client);
  // When no bar shows, the whole client is filled with the system button face colour rather than
  // m_clrBkGround.
  if (!gradient::ShowsBar(m_nPos, m_nLower, m_nUpper)) {
    CDC dc(hdc);
    dc.FillSolidRect(client, ::GetSysColor(COLOR_BTNFACE));
    return;
  }
  // The client rectangle starts at 0, so its bottom or right edge is the bar's length along its
  // axis.
  const int size = IsVertical() ? client.bottom : client.right;
  DrawGradient(hdc, client, gradient::BarExtent(m_nPos, m_nUpper, size));
  // The text goes on only after DrawGradient has returned, which is when its buffer has already
  // been copied onto hdc.
  if (m_bShowPercent) DrawPercentText(hdc, client);
}

void CGradientProgressCtrl::DrawGradient(HDC hdc, const RECT& client, int extent) {
  // The buffer is destroyed at the end of this method, which is when the bands are copied onto
  // hdc.
  CCustomMemDC dc(hdc);
  gradient::BarInput input;
  input.width = client.right;
  input.height = client.bottom;
  input.vertical = IsVertical();
  input.extent = extent;
  input.start = m_clrStart;
  input.end = m_clrEnd;
  input.background = m_clrBkGround;
  // Each planned fill becomes one solid rectangle with its own brush, painted in plan order.
  for (const gradient::Fill& fill : gradient::PlanBar(input)) {
    const RECT rect{fill.rect.left, fill.rect.top, fill.rect.right, fill.rect.bottom};
    CBrush brush(fill.color);
    dc.FillRect(rect, brush);
  }
}

void CGradientProgressCtrl::DrawPercentText(HDC hdc, const RECT& client) {
  const std::string narrow = gradient::PercentText(m_nPos, m_nLower, m_nUpper);
  const std::wstring text(narrow.begin(), narrow.end());  // digits, blanks and '%'
  CDC dc(hdc);
  // The background mode and text colour are put back afterwards because hdc belongs to the caller.
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc.SetTextColor(m_clrText);
  RECT rect = client;
  dc.DrawTextW(text.c_str(), static_cast<int>(text.size()), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  dc.SetTextColor(oldColor);
  dc.SetBkMode(oldMode);
}
