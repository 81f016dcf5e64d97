// What the splash shows, checked on the screen's pixels (X display).
#include <algorithm>

#include "launcher_fixture.h"

namespace qol::test {
namespace {

using msgbox::Button;

int Red(COLORREF c) {
  return GetRValue(c);
}
int Green(COLORREF c) {
  return GetGValue(c);
}
int Blue(COLORREF c) {
  return GetBValue(c);
}

constexpr RECT kStageArea{55, 305, 360, 327};
constexpr RECT kVersionArea{365, 305, 605, 327};
constexpr RECT kBarArea{55, 277, 605, 301};
constexpr int kBarRow = 289;
constexpr COLORREF kLabelText = RGB(240, 240, 240);

class SplashLook : public LauncherTest {
 protected:
  void TearDown() override { LauncherTest::TearDown(); }
  static void Save(const qotest::Capture& shot, const wchar_t* name) {
    shot.SavePng(qotest::ProgramFolder() + L"\\..\\launcher-shots\\" + name);
  }
  // Column of the brightest bar pixel: where the glint is.
  static int GlintColumn(const qotest::Capture& shot) {
    int best = -1, bestSum = -1;
    for (int x = kBarArea.left; x < kBarArea.right; ++x) {
      const COLORREF c = shot.Pixel(x, kBarRow);
      const int sum = Red(c) + Green(c) + Blue(c);
      if (sum > bestSum) bestSum = sum, best = x;
    }
    return best;
  }
};

TEST_F(SplashLook, LoadingLookWithLabelsVersionAndRoundedCorners) {
  SetInstalledVersion(L"1.2.3.4");
  qotest::CreateFolders(qotest::ProgramFolder() + L"\\..\\launcher-shots");
  LauncherRun run = LauncherRun::WithPlayer(L"look_loading", "listen=0\nplayer_window_delay_ms=-1\n");
  HWND splash = run.WaitForSplash();
  ASSERT_NE(splash, nullptr);
  ASSERT_TRUE(WaitForLogLine(" Write My PID(", 5000));
  // The labels and the bar's gradient appear once the dialog has painted after its start-up: wait
  // for all that is checked below, the version label's pixels included.
  const qotest::Capture client = qotest::CaptureClientAreaUntil(
      splash,
      [](const qotest::Capture& shot) {
        const COLORREF left = shot.Pixel(58, kBarRow), right = shot.Pixel(601, kBarRow);
        return shot.CountPixels(kStageArea, kLabelText) > 30 && shot.CountPixels(kVersionArea, kLabelText) > 20 &&
               Green(left) > 150 && Red(left) < 130 && Red(right) > 200 && Green(right) < 120;
      },
      15000);
  const qotest::Capture whole = qotest::CaptureWindow(splash);
  ASSERT_FALSE(client.Empty());
  Save(client, L"loading.png");
  EXPECT_EQ(client.Width(), 661);
  EXPECT_EQ(client.Height(), 381);
  // It cannot be dragged, so it opens in the middle of the screen.
  const POINT offset = qotest::OffsetFromWorkAreaCentre(splash);
  EXPECT_LE(std::abs(offset.x), 1) << offset.x;
  EXPECT_LE(std::abs(offset.y), 1) << offset.y;

  const COLORREF backdrop = client.Pixel(20, 200);
  EXPECT_GT(Blue(backdrop), Red(backdrop) + 60) << "blue loading picture";
  EXPECT_GT(client.CountPixels(kStageArea, kLabelText), 30) << "stage text";
  EXPECT_GT(client.CountPixels(kVersionArea, kLabelText), 20) << "version text";
  // "1.2.3.4" is right-aligned: its pixels lie in the right part of the label
  EXPECT_EQ(client.CountPixels(RECT{365, 305, 500, 327}, kLabelText), 0);
  // the bar: cyan at the left, magenta at the right
  const COLORREF left = client.Pixel(58, kBarRow), right = client.Pixel(601, kBarRow);
  EXPECT_GT(Green(left), 150);
  EXPECT_LT(Red(left), 130);
  EXPECT_GT(Red(right), 200);
  EXPECT_LT(Green(right), 120);
  // rounded corners: the very corner is outside the window region
  ASSERT_FALSE(whole.Empty());
  const COLORREF corner = whole.Pixel(0, 0), inside = whole.Pixel(20, 20);
  const int difference = std::abs(Red(corner) - Red(inside)) + std::abs(Green(corner) - Green(inside)) +
                         std::abs(Blue(corner) - Blue(inside));
  EXPECT_GT(difference, 60) << "corner " << std::hex << corner << " inside " << inside;
  EXPECT_TRUE(run.Process().Kill());
}

TEST_F(SplashLook, GlintMovesBetweenTwoShots) {
  LauncherRun run = LauncherRun::WithPlayer(L"look_glint", "listen=0\nplayer_window_delay_ms=-1\n");
  HWND splash = run.WaitForSplash();
  ASSERT_NE(splash, nullptr);
  // The first shot once the bar shows its gradient, the second once the glint has moved on.
  const qotest::Capture first = qotest::CaptureClientAreaUntil(
      splash, [](const qotest::Capture& shot) { return Green(shot.Pixel(58, kBarRow)) > 150; }, 10000);
  ASSERT_FALSE(first.Empty());
  const auto changedPixels = [&first](const qotest::Capture& shot) {
    int changed = 0;
    for (int x = kBarArea.left; x < kBarArea.right; ++x)
      changed += first.Pixel(x, kBarRow) != shot.Pixel(x, kBarRow);
    return changed;
  };
  const qotest::Capture second = qotest::CaptureClientAreaUntil(
      splash,
      [&](const qotest::Capture& shot) { return GlintColumn(shot) != GlintColumn(first) && changedPixels(shot) > 50; },
      5000);
  ASSERT_FALSE(second.Empty());
  const int a = GlintColumn(first), b = GlintColumn(second);
  EXPECT_NE(a, b);
  EXPECT_GT(changedPixels(second), 50) << "glint at " << a << " then " << b;
  EXPECT_TRUE(run.Process().Kill());
}

TEST_F(SplashLook, UpdatingLookAfterYesWithTheBarAtZero) {
  qotest::CreateFolders(qotest::ProgramFolder() + L"\\..\\launcher-shots");
  // fifty versions announced and none staged: the bar stays at position 0
  LauncherRun run = LauncherRun::WithPlayer(
      L"look_updating", "answer.update=required\ndelay.doupdate=30000\nstage.count=50\nplayer_window_delay_ms=-1\n");
  HWND splash = run.WaitForSplash();
  ASSERT_NE(splash, nullptr);
  ASSERT_TRUE(PressBox(Button::Yes).has_value());
  ASSERT_TRUE(WaitForLogLine("Socket monitoring stopped by updating of package", 10000));
  const RECT barInside{57, 279, 603, 299};
  const int barPixels = (barInside.right - barInside.left) * (barInside.bottom - barInside.top);
  // The update screen is painted after the log line: wait for all that is checked below.
  const qotest::Capture shot = qotest::CaptureClientAreaUntil(
      splash,
      [&](const qotest::Capture& screen) {
        const COLORREF backdrop = screen.Pixel(20, 200);
        return Green(backdrop) > Red(backdrop) + 20 && std::abs(Green(backdrop) - Blue(backdrop)) < 40 &&
               screen.CountPixels(kStageArea, kLabelText) == 0 && screen.CountPixels(kVersionArea, kLabelText) == 0 &&
               screen.CountPixels(barInside, GetSysColor(COLOR_BTNFACE)) == barPixels;
      },
      2000);
  ASSERT_FALSE(shot.Empty());
  Save(shot, L"updating.png");
  const COLORREF backdrop = shot.Pixel(20, 200);
  EXPECT_GT(Green(backdrop), Red(backdrop) + 20) << "teal updating picture";
  EXPECT_LT(std::abs(Green(backdrop) - Blue(backdrop)), 40);
  EXPECT_EQ(shot.CountPixels(kStageArea, kLabelText), 0) << "labels hidden";
  EXPECT_EQ(shot.CountPixels(kVersionArea, kLabelText), 0);
  EXPECT_EQ(shot.CountPixels(barInside, GetSysColor(COLOR_BTNFACE)), barPixels) << "button face only";
  EXPECT_TRUE(run.Process().Kill());
}

}  // namespace
}  // namespace qol::test
