// Window screenshots as plain pixels, for checks on what a window painted.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qotest {

enum class CaptureSource {
  Screen,       // BitBlt from the screen DC: what is shown (needs the X display,
                // register the test GUI; the window must be visible and on top)
  PrintWindow,  // the window paints itself into our DC; works without X, but under
                // Wine only for windows of the calling process, and only what the
                // window paints for WM_PRINTCLIENT shows (WM_PAINT alone: black)
};

class Capture {
 public:
  Capture() = default;
  Capture(int width, int height, std::vector<uint32_t> pixels);

  bool Empty() const { return m_pixels.empty(); }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // RGB() of the pixel; CLR_INVALID outside the capture.
  COLORREF Pixel(int x, int y) const;
  // 0x00RRGGBB per pixel, rows top-down.
  const std::vector<uint32_t>& Pixels() const { return m_pixels; }
  // Pixels of the rectangle (capture coordinates) that have the colour.
  int CountPixels(const RECT& area, COLORREF colour) const;

  // For humans looking at a failure: a 24-bit PNG.
  bool SavePng(const std::wstring& path) const;

 private:
  int m_width = 0;
  int m_height = 0;
  std::vector<uint32_t> m_pixels;
};

// A memory device context over 32-bit pixels for code under test to paint into; all freed at the
// end.
class Canvas {
 public:
  Canvas(int width, int height);
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  ~Canvas();

  bool Valid() const { return m_dc && m_bitmap && m_bits; }
  HDC Dc() const { return m_dc; }
  void Fill(const RECT& area, COLORREF colour);
  // What the canvas holds now.
  Capture Take() const;

 private:
  int m_width;
  int m_height;
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_previous = nullptr;
  void* m_bits = nullptr;
};

// The whole window (frame included) or only its client area. Empty on failure.
Capture CaptureWindow(HWND window, CaptureSource source = CaptureSource::Screen);
Capture CaptureClientArea(HWND window, CaptureSource source = CaptureSource::Screen);

// Repaints the window and lets its thread finish painting; call before a
// screen capture of another process's window.
void SettleWindow(HWND window);

// Settles and captures the client area until `shows` accepts the capture or WaitLimit(idleMs)
// passes (wait.h); returns the last capture, so a failing check shows what was on the screen.
Capture CaptureClientAreaUntil(HWND window, const std::function<bool(const Capture&)>& shows, DWORD idleMs,
                               CaptureSource source = CaptureSource::Screen);

// CaptureClientAreaUntil the pixel has the colour (check it, it may still differ).
Capture CaptureClientAreaWhen(HWND window, int x, int y, COLORREF colour, DWORD idleMs,
                              CaptureSource source = CaptureSource::Screen);

}  // namespace qotest
