/*
 * Implements the GDI wrappers. Each Create or Load call hands the new handle to Attach, which
 * deletes any handle held before, and reports success by whether a handle came back. CDC owns only
 * a DC made by CreateCompatibleDC, while CPaintDC and CClientDC pair BeginPaint with EndPaint and
 * GetDC with ReleaseDC in their constructor and destructor. DrawBackgroundImage tiles a bitmap
 * through a temporary memory DC that has the bitmap selected only while it draws.
 */
#include "gdi.h"

#include <algorithm>

#include "app.h"
#include "wnd.h"

BOOL CFont::CreateFontW(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                        BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                        BYTE pitchAndFamily, const wchar_t* faceName) {
  Attach(::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                       outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
  return m_hObject != nullptr;
}

BOOL CBitmap::LoadBitmap(UINT resourceId) {
  Attach(::LoadBitmapW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(resourceId)));
  return m_hObject != nullptr;
}

BOOL CBitmap::CreateCompatibleBitmap(HDC hdc, int width, int height) {
  Attach(::CreateCompatibleBitmap(hdc, width, height));
  return m_hObject != nullptr;
}

BOOL CBitmap::GetBitmap(BITMAP* info) const {
  // GetObject returns the number of bytes it wrote. A null handle, or anything short of a full
  // BITMAP, counts as failure.
  return m_hObject && ::GetObjectW(m_hObject, sizeof(BITMAP), info) == sizeof(BITMAP);
}

SIZE CBitmap::GetSize() const {
  BITMAP info{};
  // A missing or unreadable bitmap reports a size of 0 by 0.
  if (!GetBitmap(&info)) return SIZE{0, 0};
  return SIZE{info.bmWidth, info.bmHeight};
}

CBrush::CBrush(COLORREF color) {
  CreateSolidBrush(color);
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
  Attach(::CreateSolidBrush(color));
  return m_hObject != nullptr;
}

BOOL CRgn::CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  Attach(::CreateRoundRectRgn(left, top, right, bottom, ellipseWidth, ellipseHeight));
  return m_hObject != nullptr;
}

CDCSelection::CDCSelection(HDC hdc, HGDIOBJ object)
    : m_hDC(hdc), m_hOld(hdc && object ? ::SelectObject(hdc, object) : nullptr) {}

CDCSelection::~CDCSelection() {
  if (m_hOld) ::SelectObject(m_hDC, m_hOld);
}

CDC::~CDC() {
  if (m_bOwnsDC && m_hDC) ::DeleteDC(m_hDC);
}

BOOL CDC::CreateCompatibleDC(HDC reference) {
  // A DC this object created earlier is deleted before it is replaced. A DC passed to the
  // constructor is not owned and is never deleted here.
  if (m_bOwnsDC && m_hDC) ::DeleteDC(m_hDC);
  m_hDC = ::CreateCompatibleDC(reference);
  m_bOwnsDC = m_hDC != nullptr;
  return m_bOwnsDC;
}

void CDC::FillSolidRect(const RECT& rect, COLORREF color) {
  // ExtTextOut with an opaque rectangle fills without creating a brush.
  COLORREF old = ::SetBkColor(m_hDC, color);
  ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, old);
}

int CDC::FillRect(const RECT& rect, HBRUSH brush) {
  return ::FillRect(m_hDC, &rect, brush);
}

BOOL CDC::BitBlt(int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
  return ::BitBlt(m_hDC, x, y, width, height, source, sourceX, sourceY, rop);
}

int CDC::SetBkMode(int mode) {
  return ::SetBkMode(m_hDC, mode);
}
COLORREF CDC::SetTextColor(COLORREF color) {
  return ::SetTextColor(m_hDC, color);
}

int CDC::DrawTextW(const wchar_t* text, int length, RECT* rect, UINT format) {
  return ::DrawTextW(m_hDC, text, length, rect, format);
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
  return ::DrawIcon(m_hDC, x, y, icon);
}

int CDC::SetPixels32(int x, int y, int width, int height, const void* pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes row 0 the top row, so pixels run in reading order. SetDIBitsToDevice
  // with start scan 0 and `height` lines then draws the whole image.
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return ::SetDIBitsToDevice(m_hDC, x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                             static_cast<UINT>(height), pixels, &info, DIB_RGB_COLORS);
}

COLORREF CDC::GetPixel(int x, int y) const {
  return ::GetPixel(m_hDC, x, y);
}

CPaintDC::CPaintDC(CWnd* wnd) : CPaintDC(wnd->GetSafeHwnd()) {}

CPaintDC::CPaintDC(HWND hwnd) : m_hWnd(hwnd) {
  // BeginPaint fills m_ps, including the area to repaint, and validates that area.
  m_hDC = ::BeginPaint(hwnd, &m_ps);
}

CPaintDC::~CPaintDC() {
  if (m_hDC) ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* wnd) : CClientDC(wnd->GetSafeHwnd()) {}

CClientDC::CClientDC(HWND hwnd) : m_hWnd(hwnd) {
  m_hDC = ::GetDC(hwnd);
}

CClientDC::~CClientDC() {
  if (m_hDC) ::ReleaseDC(m_hWnd, m_hDC);
}

void DrawBackgroundImage(HDC hdc, const RECT& area, HBITMAP bitmap) {
  BITMAP info{};
  // A missing or unreadable bitmap draws nothing and leaves the area as it was.
  if (!bitmap || ::GetObjectW(bitmap, sizeof info, &info) != sizeof info) return;
  if (info.bmWidth <= 0 || info.bmHeight <= 0) return;
  CDC source;
  if (!source.CreateCompatibleDC(hdc)) return;
  CDCSelection selection(source, bitmap);
  for (int y = area.top; y < area.bottom; y += info.bmHeight) {
    // Tiles step by the bitmap size, and the last column and row are clipped to the area. Example:
    // a bitmap 100 wide in an area from x=0 to 250 is drawn at 0, 100 and 200, the last tile 50
    // wide.
    for (int x = area.left; x < area.right; x += info.bmWidth) {
      ::BitBlt(hdc, x, y, std::min<int>(info.bmWidth, area.right - x), std::min<int>(info.bmHeight, area.bottom - y),
               source, 0, 0, SRCCOPY);
    }
  }
}
