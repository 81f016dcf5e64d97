/*
 * Draws a loading animation over the gradient progress bar from a worker thread. StartAnimation
 * starts the thread, which redraws the client area every 16 ms until StopAnimation clears the flag
 * and joins it; while the flag is set, the paint handlers leave drawing to that thread. Each frame
 * reuses a cached gradient, rebuilt only when the size changes, and places the glint by the time
 * since the start.
 */
#include "animated_progress.h"

#include "glint_frame.h"

namespace {

// 16 ms between frames, plus the drawing time, gives a little under 60 frames a second.
constexpr DWORD kFrameIntervalMs = 16;
constexpr DWORD kStopWaitMs = 2000;

qol::Rgb ToRgb(COLORREF c) {
  return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

}  // namespace

CAnimatedProgressCtrl::CAnimatedProgressCtrl() = default;

CAnimatedProgressCtrl::~CAnimatedProgressCtrl() {
  StopAnimation();
}

void CAnimatedProgressCtrl::StartAnimation() {
  std::lock_guard<std::mutex> hold(m_threadLock);
  if (m_bAnimating.load() || m_pAnimationThread) return;
  m_dwAnimationStart = GetTickCount();
  m_bAnimating = 1;
  // Started suspended so that m_bAutoDelete can be cleared before the thread runs; otherwise a
  // thread that ends quickly could delete itself while this object still holds the pointer.
  m_pAnimationThread =
      AfxBeginThread(&CAnimatedProgressCtrl::AnimationThread, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (!m_pAnimationThread) {
    m_bAnimating = 0;
    return;
  }
  m_pAnimationThread->m_bAutoDelete = FALSE;
  m_pAnimationThread->ResumeThread();
}

void CAnimatedProgressCtrl::StopAnimation() {
  {
    std::lock_guard<std::mutex> hold(m_threadLock);
    // Cleared before the join, so the drawing loop sees it and leaves.
    m_bAnimating = 0;
    if (m_pAnimationThread) {
      m_pAnimationThread->Join(kStopWaitMs);
      delete m_pAnimationThread;
      m_pAnimationThread = nullptr;
    }
  }
  // Repaints without erasing, so the normal bar replaces the last animated frame.
  if (IsWindow()) Invalidate(FALSE);
}

UINT __cdecl CAnimatedProgressCtrl::AnimationThread(LPVOID param) {
  static_cast<CAnimatedProgressCtrl*>(param)->RunAnimation();
  return 0;
}

void CAnimatedProgressCtrl::RunAnimation() {
  while (m_bAnimating.load()) {
    HWND hwnd = m_hWnd;
    if (hwnd && ::IsWindow(hwnd)) {
      RECT client{};
      ::GetClientRect(hwnd, &client);
      CClientDC dc(hwnd);
      DrawAnimationFrame(dc, client.right, client.bottom, GetTickCount() - m_dwAnimationStart);
    }
    Sleep(kFrameIntervalMs);
  }
}

void CAnimatedProgressCtrl::DrawAnimationFrame(HDC hdc, int width, int height, DWORD elapsedMs) {
  if (width < 1 || height < 1) return;
  std::lock_guard<std::mutex> hold(m_frameLock);
  if (width != m_nFrameWidth || height != m_nFrameHeight || m_cachedGradient.empty()) {
    m_cachedGradient = qol::BuildGradient(width, height, ToRgb(m_clrStart), ToRgb(m_clrEnd));
    m_nFrameWidth = width;
    m_nFrameHeight = height;
  }
  // The glint's phase repeats every m_nGlintPeriod ms: at 2900 ms elapsed and a period of 1300,
  // the phase is 300.
  qol::ComposeFrame(m_cachedGradient, width, height, elapsedMs % m_nGlintPeriod, m_frameBuffer);
  CDC dc(hdc);
  dc.SetPixels32(0, 0, width, height, m_frameBuffer.data());
}

void CAnimatedProgressCtrl::OnPaint() {
  if (m_bAnimating.load()) {
    ValidateRect(nullptr);  // the animation thread draws
    return;
  }
  CGradientProgressCtrl::OnPaint();
}

void CAnimatedProgressCtrl::OnPrintClient(HDC hdc, UINT flags) {
  if (m_bAnimating.load()) {
    RECT client{};
    GetClientRect(&client);
    DrawAnimationFrame(hdc, client.right, client.bottom, GetTickCount() - m_dwAnimationStart);
    return;
  }
  CGradientProgressCtrl::OnPrintClient(hdc, flags);
}
