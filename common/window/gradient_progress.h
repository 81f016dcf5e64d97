// CGradientProgressCtrl: a progress control whose painting is replaced by a bar of
// solid colour bands, optionally with the percentage printed over it.
#pragma once

#include <windows.h>

#include "afx/afx.h"

// Draws into an off-screen bitmap the size of the target's clipping box and copies
// it back to the same place when destroyed. Printer contexts are drawn directly.
class CCustomMemDC : public CDC {
 public:
  explicit CCustomMemDC(HDC target);
  ~CCustomMemDC() override;
  CCustomMemDC(const CCustomMemDC&) = delete;
  CCustomMemDC& operator=(const CCustomMemDC&) = delete;

 private:
  HDC m_hTarget;
  RECT m_rect{};
  bool m_bMemDC = false;
  CBitmap m_bitmap;
  HGDIOBJ m_hOldBitmap = nullptr;
};

class CGradientProgressCtrl : public CProgressCtrl {
 public:
  CGradientProgressCtrl();
  ~CGradientProgressCtrl() override;

  // Stores both bounds in full; the window gets their low 16 bits.
  void SetRange(int lower, int upper);
  // Stores the position and passes it to the window, which repaints.
  int SetPos(int pos);
  void SetStartColor(COLORREF color) { m_clrStart = color; }
  void SetEndColor(COLORREF color) { m_clrEnd = color; }
  void SetBkColor(COLORREF color) { m_clrBkGround = color; }
  void SetTextColor(COLORREF color) { m_clrText = color; }
  void ShowPercent(BOOL show = TRUE) { m_bShowPercent = show ? 1 : 0; }
  using CProgressCtrl::GetRange;

  // The whole paint from the stored fields, onto any DC (WM_PAINT and WM_PRINTCLIENT).
  virtual void PaintBar(HDC hdc);

 protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(HDC hdc) override;
  void OnPrintClient(HDC hdc, UINT flags) override;
  // The bands with their background, double-buffered; `extent` in pixels.
  virtual void DrawGradient(HDC hdc, const RECT& client, int extent);
  virtual void DrawPercentText(HDC hdc, const RECT& client);
  bool IsVertical() const;

  int m_nLower = 0;
  int m_nUpper = 100;
  int m_nStep = 10;
  int m_nPos = 0;
  COLORREF m_clrStart = RGB(255, 0, 0);
  COLORREF m_clrEnd = RGB(0, 0, 255);
  COLORREF m_clrBkGround;
  COLORREF m_clrText = RGB(255, 255, 255);
  int m_bShowPercent = 0;
};
