// The launcher's progress bar: the shared gradient bar plus a loading animation, a gradient
// with a glint sweeping across it, drawn by its own thread about 60 times a second.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "common/window/gradient_progress.h"

class CAnimatedProgressCtrl : public CGradientProgressCtrl {
 public:
  CAnimatedProgressCtrl();
  ~CAnimatedProgressCtrl() override;

  void StartAnimation();
  // Waits up to 2 s for the drawing thread, then lets the normal painting take over.
  // Safe from any thread.
  void StopAnimation();
  bool IsAnimating() const { return m_bAnimating.load() != 0; }

  static UINT __cdecl AnimationThread(LPVOID param);
  void DrawAnimationFrame(HDC hdc, int width, int height, DWORD elapsedMs);

 protected:
  void OnPaint() override;
  void OnPrintClient(HDC hdc, UINT flags) override;

 private:
  void RunAnimation();

  std::atomic<int> m_bAnimating{0};
  std::mutex m_threadLock;  // StartAnimation/StopAnimation may come from two threads
  CWinThread* m_pAnimationThread = nullptr;
  DWORD m_dwAnimationStart = 0;
  DWORD m_nGlintPeriod = 1300;
  // Owned by whichever thread draws (the animation thread, or a print request while stopped).
  std::mutex m_frameLock;
  int m_nFrameWidth = 0;
  int m_nFrameHeight = 0;
  std::vector<std::uint32_t> m_cachedGradient;
  std::vector<std::uint32_t> m_frameBuffer;
};
