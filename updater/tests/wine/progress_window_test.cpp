// What the updater's window shows: the picture, the gradient bar and its percentage.
#include "updater_fixture.h"

namespace qoutest {
namespace {

using ProgressWindowTest = UpdaterMachineTest;

// The bar: 550 x 24 at (55, 277) with a one-pixel border, so its bands start at x 56.
constexpr int kBarLeft = 56;
constexpr int kBarTop = 278;
constexpr int kBarWidth = 548;
constexpr int kBarHeight = 22;
constexpr int kBarMiddleY = kBarTop + kBarHeight / 2;

bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

int CountLightPixels(const qotest::Capture& capture, int left, int right, int top = kBarTop,
                     int bottom = kBarTop + kBarHeight) {
  int light = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const COLORREF pixel = capture.Pixel(x, y);
      if (GetRValue(pixel) >= 200 && GetGValue(pixel) >= 200 && GetBValue(pixel) >= 200) ++light;
    }
  }
  return light;
}

TEST_F(ProgressWindowTest, FullBarShowsGradientAndPercentage) {
  // One staged file: before the apply the bar stands at 1 of 1, so the text lies on the bands.
  StageFile(L"1.1.3.3", L"ProgramData\\Quelto Player\\a.bin", "a");
  WriteVersionsFile("1.1.3.3\r\n");
  qotest::TestProcess updater = StartUpdater();
  HWND dialog = WaitForUpdaterWindow(15000);
  ASSERT_NE(dialog, nullptr);

  const qotest::Capture shot = qotest::CaptureClientAreaWhen(dialog, kBarLeft, kBarMiddleY, RGB(3, 217, 217), 600);
  ASSERT_FALSE(shot.Empty());
  shot.SavePng(qotest::ProgramFolder() + L"\\updater_progress_window.png");

  EXPECT_EQ(shot.Width(), 661);
  EXPECT_EQ(shot.Height(), 381);
  const POINT offset = qotest::OffsetFromWorkAreaCentre(dialog);
  EXPECT_LE(std::abs(offset.x), 1) << offset.x;
  EXPECT_LE(std::abs(offset.y), 1) << offset.y;
  EXPECT_EQ(shot.Pixel(kBarLeft, kBarMiddleY), RGB(3, 217, 217)) << std::hex << shot.Pixel(kBarLeft, kBarMiddleY);
  EXPECT_TRUE(Near(shot.Pixel(kBarLeft + kBarWidth - 2, kBarMiddleY), RGB(255, 0, 122), 4))
      << std::hex << shot.Pixel(kBarLeft + kBarWidth - 2, kBarMiddleY);
  const int middle = kBarLeft + kBarWidth / 2;
  // "100 %" in RGB(240, 240, 240), centred; nothing that light elsewhere on the bands.
  EXPECT_GE(CountLightPixels(shot, middle - 30, middle + 30), 30);
  EXPECT_EQ(CountLightPixels(shot, kBarLeft, kBarLeft + 200), 0);
  EXPECT_EQ(CountLightPixels(shot, middle + 60, kBarLeft + kBarWidth), 0);
  // The picture fills the window around the bar (its dark teal, not the dialog grey).
  const COLORREF corner = shot.Pixel(20, 20);
  EXPECT_LT(GetRValue(corner), 100) << std::hex << corner;
  // The installed version ("Unknown" here) in light text over the picture, bottom right.
  EXPECT_GE(CountLightPixels(shot, 610, 661, 352, 368), 20);
  EXPECT_LT(GetRValue(shot.Pixel(608, 360)), 100);

  ASSERT_TRUE(updater.WaitForExit(qotest::WaitLimit(20000)));
  EXPECT_EQ(updater.ExitCode(), 0u);
}

}  // namespace
}  // namespace qoutest
