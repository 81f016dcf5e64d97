/*
 * Takes screenshots as 0x00RRGGBB pixel arrays. Canvas wraps a 32-bit top-down DIB section
 * selected into a memory DC, and screen BitBlt or PrintWindow draw into it. Take copies the bits
 * into a Capture, which answers the pixel and count queries. CaptureClientAreaUntil settles the
 * window once, then keeps capturing through WaitUntil until the caller's check accepts a shot, and
 * returns the last shot either way.
 */
#include "capture.h"

#include "wait.h"

namespace qotest {

namespace {

// Screen DC of the whole desktop, released at the end.
class ScreenDc {
 public:
  // GetDC may return null, and CaptureScreenRect then returns an empty capture.
  ScreenDc() : m_dc(GetDC(nullptr)) {}
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  ~ScreenDc() {
    if (m_dc) ReleaseDC(nullptr, m_dc);
  }
  HDC Get() const { return m_dc; }

 private:
  HDC m_dc;
};

// A rectangle of a device context.
Capture CaptureDc(HDC dc, const RECT& area) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  // An empty or inverted rectangle gives an empty capture before any canvas is made.
  if (width <= 0 || height <= 0) return {};
  Canvas canvas(width, height);
  // Copies from screen coordinates (area.left, area.top) to the canvas origin, so capture (0, 0)
  // is the rectangle's top-left.
  if (!canvas.Valid() || !BitBlt(canvas.Dc(), 0, 0, width, height, dc, area.left, area.top, SRCCOPY)) {
    return {};
  }
  return canvas.Take();
}

Capture CaptureScreenRect(const RECT& screenRect) {
  ScreenDc screen;
  if (!screen.Get()) return {};
  return CaptureDc(screen.Get(), screenRect);
}

Capture CaptureByPrinting(HWND window, bool clientOnly) {
  RECT rect;
  if (!(clientOnly ? GetClientRect(window, &rect) : GetWindowRect(window, &rect))) return {};
  Canvas canvas(rect.right - rect.left, rect.bottom - rect.top);
  // PW_CLIENTONLY matches the client rectangle chosen above, so the canvas size fits what is
  // printed.
  if (!canvas.Valid() || !PrintWindow(window, canvas.Dc(), clientOnly ? PW_CLIENTONLY : 0)) {
    return {};
  }
  return canvas.Take();
}

// A client rectangle always starts at (0, 0). Converting both corners gives the screen rectangle
// for the BitBlt. If GetClientRect fails, the rectangle stays zero and the capture comes back
// empty.
RECT ClientRectOnScreen(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  POINT topLeft{rect.left, rect.top};
  POINT bottomRight{rect.right, rect.bottom};
  ClientToScreen(window, &topLeft);
  ClientToScreen(window, &bottomRight);
  return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

}  // namespace

Canvas::Canvas(int width, int height) : m_width(width), m_height(height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // With a negative height, row 0 is the top, which matches Pixel's index y * width + x.
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  m_dc = CreateCompatibleDC(nullptr);
  m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
  // The DC's original bitmap is kept so that the destructor can select it back before the DIB
  // section is deleted.
  if (m_dc && m_bitmap) m_previous = SelectObject(m_dc, m_bitmap);
}

Canvas::~Canvas() {
  if (m_previous) SelectObject(m_dc, m_previous);
  if (m_bitmap) DeleteObject(m_bitmap);
  if (m_dc) DeleteDC(m_dc);
}

void Canvas::Fill(const RECT& area, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(m_dc, &area, brush);
  DeleteObject(brush);
}

Capture Canvas::Take() const {
  if (!Valid()) return {};
  // Finishes any batched GDI drawing before the bits are read directly from memory.
  GdiFlush();
  const auto* source = static_cast<const uint32_t*>(m_bits);
  std::vector<uint32_t> pixels(source, source + static_cast<size_t>(m_width) * m_height);
  // Whatever the top byte holds is dropped, so pixels compare as 0x00RRGGBB.
  for (uint32_t& pixel : pixels)
    pixel &= 0x00FFFFFF;
  return Capture(m_width, m_height, std::move(pixels));
}

Capture::Capture(int width, int height, std::vector<uint32_t> pixels)
    : m_width(width), m_height(height), m_pixels(std::move(pixels)) {}

COLORREF Capture::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return CLR_INVALID;
  const uint32_t pixel = m_pixels[static_cast<size_t>(y) * m_width + x];
  // A DIB pixel keeps blue in its low byte, and RGB() keeps red there. 0x00FF8000 becomes
  // RGB(0xFF, 0x80, 0x00).
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// The area is not clipped. Points outside the capture give CLR_INVALID, so they count for no RGB()
// colour.
int Capture::CountPixels(const RECT& area, COLORREF colour) const {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (Pixel(x, y) == colour) ++count;
    }
  }
  return count;
}

Capture CaptureWindow(HWND window, CaptureSource source) {
  if (!IsWindow(window)) return {};
  if (source == CaptureSource::PrintWindow) return CaptureByPrinting(window, false);
  RECT rect;
  // The window rectangle is in screen coordinates and includes the frame.
  if (!GetWindowRect(window, &rect)) return {};
  return CaptureScreenRect(rect);
}

Capture CaptureClientArea(HWND window, CaptureSource source) {
  if (!IsWindow(window)) return {};
  if (source == CaptureSource::PrintWindow) return CaptureByPrinting(window, true);
  return CaptureScreenRect(ClientRectOnScreen(window));
}

void SettleWindow(HWND window) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  DWORD_PTR ignored = 0;
  // Returns once the window's thread has taken its messages, painting included.
  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, WaitLimit(2000), &ignored);
  GdiFlush();
}

Capture CaptureClientAreaUntil(HWND window, const std::function<bool(const Capture&)>& shows, DWORD idleMs,
                               CaptureSource source) {
  // Repainted once; later shots only wait for the window's thread to finish what it paints, so
  // that no shot catches a repaint this wait asked for half done.
  SettleWindow(window);
  Capture capture;
  WaitUntil(
      [&] {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, WaitLimit(2000), &ignored);
        GdiFlush();
        // capture is overwritten on every round, so the caller gets the last shot even when the
        // wait runs out.
        capture = CaptureClientArea(window, source);
        // An empty capture is never handed to the check.
        return !capture.Empty() && shows(capture);
      },
      idleMs, 50);
  return capture;
}

Capture CaptureClientAreaWhen(HWND window, int x, int y, COLORREF colour, DWORD idleMs, CaptureSource source) {
  // x, y and colour are captured by reference and used only during this call.
  return CaptureClientAreaUntil(
      window, [&](const Capture& shot) { return shot.Pixel(x, y) == colour; }, idleMs, source);
}

}  // namespace qotest
