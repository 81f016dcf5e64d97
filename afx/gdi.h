// Device contexts and GDI objects: one owner per handle, move-only.
#pragma once

#include <windows.h>

class CWnd;

// A GDI object handle that is deleted with its owner.
template <typename Handle>
class CGdiObjectT {
 public:
  CGdiObjectT() = default;
  explicit CGdiObjectT(Handle handle) : m_hObject(handle) {}
  ~CGdiObjectT() { DeleteObject(); }
  CGdiObjectT(CGdiObjectT&& other) noexcept : m_hObject(other.Detach()) {}
  CGdiObjectT& operator=(CGdiObjectT&& other) noexcept {
    if (this != &other) Attach(other.Detach());
    return *this;
  }
  CGdiObjectT(const CGdiObjectT&) = delete;
  CGdiObjectT& operator=(const CGdiObjectT&) = delete;

  Handle GetSafeHandle() const { return m_hObject; }
  operator Handle() const { return m_hObject; }
  // Takes ownership of `handle`, deleting the one held before.
  void Attach(Handle handle) {
    DeleteObject();
    m_hObject = handle;
  }
  // Gives up ownership, e.g. of a region handed to SetWindowRgn.
  Handle Detach() {
    Handle handle = m_hObject;
    m_hObject = nullptr;
    return handle;
  }
  BOOL DeleteObject() {
    if (!m_hObject) return FALSE;
    BOOL ok = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return ok;
  }

 protected:
  Handle m_hObject = nullptr;
};

class CFont : public CGdiObjectT<HFONT> {
 public:
  BOOL CreateFontW(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                   BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                   BYTE pitchAndFamily, const wchar_t* faceName);
};

class CBitmap : public CGdiObjectT<HBITMAP> {
 public:
  // Loads a bitmap resource of the program (LoadBitmapW under UNICODE).
  BOOL LoadBitmap(UINT resourceId);
  BOOL CreateCompatibleBitmap(HDC hdc, int width, int height);
  BOOL GetBitmap(BITMAP* info) const;
  SIZE GetSize() const;
};

class CBrush : public CGdiObjectT<HBRUSH> {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color);
  BOOL CreateSolidBrush(COLORREF color);
};

class CRgn : public CGdiObjectT<HRGN> {
 public:
  BOOL CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
};

// Selects a GDI object into a DC and puts the previous one back; keeps the DC it used.
class CDCSelection {
 public:
  CDCSelection(HDC hdc, HGDIOBJ object);
  ~CDCSelection();
  CDCSelection(const CDCSelection&) = delete;
  CDCSelection& operator=(const CDCSelection&) = delete;

 private:
  HDC m_hDC;
  HGDIOBJ m_hOld;
};

// A device context handle with drawing helpers. The base class owns nothing; the
// derived classes release what they acquired.
class CDC {
 public:
  CDC() = default;
  explicit CDC(HDC hdc) : m_hDC(hdc) {}
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }

  // Memory DC owned by this object (deleted in the destructor).
  BOOL CreateCompatibleDC(HDC reference);

  void FillSolidRect(const RECT& rect, COLORREF color);
  int FillRect(const RECT& rect, HBRUSH brush);
  BOOL BitBlt(int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop = SRCCOPY);
  int SetBkMode(int mode);
  COLORREF SetTextColor(COLORREF color);
  int DrawTextW(const wchar_t* text, int length, RECT* rect, UINT format);
  BOOL DrawIcon(int x, int y, HICON icon);
  // Draws a top-down 32-bit BGRX image of width x height at (x, y).
  int SetPixels32(int x, int y, int width, int height, const void* pixels);
  COLORREF GetPixel(int x, int y) const;

 protected:
  bool m_bOwnsDC = false;
};

// BeginPaint / EndPaint for a window's WM_PAINT.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  explicit CPaintDC(HWND hwnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};

 private:
  HWND m_hWnd;
};

// GetDC / ReleaseDC of a window's client area, usable from any thread.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  explicit CClientDC(HWND hwnd);
  ~CClientDC() override;

 private:
  HWND m_hWnd;
};

// How a dialog's background image covers the dialog; the programs tile theirs.
enum class BackgroundLayout { Tile };

// Fills `area` of `hdc` with `bitmap`, tiled from the area's top-left corner.
void DrawBackgroundImage(HDC hdc, const RECT& area, HBITMAP bitmap);
