// The gradient progress control painted into real windows and device contexts,
// checked on pixels.
#include "common/window/gradient_progress.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "common/window/gradient_geometry.h"
#include "testing/support/capture.h"

namespace {

// The end colours differ by 252 in red, 217 in green and 95 in blue. In the expected pixels below,
// red rises by one per band from 3, so the 26th band has red 28 and the 252nd band has red 254.
constexpr COLORREF kCyan = RGB(3, 217, 217);
constexpr COLORREF kPink = RGB(255, 0, 122);
constexpr COLORREF kBack = RGB(240, 240, 240);
constexpr COLORREF kText = RGB(255, 255, 255);
constexpr int kRow = 1;  // above the percentage text

// A progress window of the given client size with the control bound to it.
class GradientBar : public ::testing::Test {
 protected:
  // Creates a frameless popup progress window whose client area is width by height, binds the
  // control to it by subclassing, and sets all four colours. Every test calls this before touching
  // bar, and `style` adds bits such as PBS_VERTICAL.
  void Make(int width, int height, DWORD style = 0) {
    // The progress class must be registered before CreateWindowExW can create a PROGRESS_CLASSW
    // window.
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&classes);
    m_width = width;
    m_height = height;
    HWND hwnd = ::CreateWindowExW(0, PROGRESS_CLASSW, L"qo_progress", WS_POPUP | style, 0, 0, width, height, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(bar.SubclassWindow(hwnd));
    bar.SetStartColor(kCyan);
    bar.SetEndColor(kPink);
    bar.SetBkColor(kBack);
    bar.SetTextColor(kText);
  }
  // If Make failed before subclassing, m_hWnd is null and there is no window to destroy.
  void TearDown() override {
    if (bar.m_hWnd) ::DestroyWindow(bar.m_hWnd);
  }
  RECT All() const { return RECT{0, 0, m_width, m_height}; }

  // What the window paints of itself (PrintWindow sends WM_PRINTCLIENT), over a colour it never
  // paints.
  void Print(qotest::Canvas& canvas) {
    canvas.Fill(All(), RGB(1, 2, 3));
    ASSERT_TRUE(::PrintWindow(bar.m_hWnd, canvas.Dc(), PW_CLIENTONLY));
  }
  qotest::Capture Printed() {
    qotest::Canvas canvas(m_width, m_height);
    Print(canvas);
    return canvas.Take();
  }

  // The bar printed without percentage, with `text` drawn over it as the control draws it.
  qotest::Capture PrintedWithText(const wchar_t* text) {
    qotest::Canvas canvas(m_width, m_height);
    bar.ShowPercent(FALSE);
    Print(canvas);
    ::SetBkMode(canvas.Dc(), TRANSPARENT);
    ::SetTextColor(canvas.Dc(), kText);
    // Drawing into the whole client rectangle with DT_CENTER | DT_VCENTER | DT_SINGLELINE centres
    // the text on both axes.
    RECT rect = All();
    ::DrawTextW(canvas.Dc(), text, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return canvas.Take();
  }

  // The bar as printed, against the bar printed without percentage with `text` drawn over it.
  void ExpectPercentText(const wchar_t* text) {
    // The percent view must differ from the plain bar, which shows that text was drawn. It must
    // also match, pixel for pixel, the plain bar with `text` drawn on top, which pins leading
    // blanks as well.
    bar.ShowPercent(TRUE);
    const qotest::Capture printed = Printed();
    bar.ShowPercent(FALSE);
    EXPECT_NE(printed.Pixels(), Printed().Pixels()) << "no text drawn";
    EXPECT_EQ(printed.Pixels(), PrintedWithText(text).Pixels()) << "text is not \"" << text << "\"";
  }

  CGradientProgressCtrl bar;
  int m_width = 0;
  int m_height = 0;
};

// Position 1 of 0..10 is a tenth of 550 columns. Painting ends after column 55, where the band
// covering it ends, and every column from 56 onward is background.
TEST_F(GradientBar, OneTenthOfTheTableBarWithPercentage) {
  Make(550, 24);
  bar.SetRange(0, 10);
  bar.SetPos(1);
  const qotest::Capture shot = Printed();
  EXPECT_EQ(shot.Pixel(0, kRow), kCyan);
  EXPECT_EQ(shot.Pixel(55, kRow), RGB(28, 195, 207));  // the 26th band, 54..55
  EXPECT_EQ(shot.CountPixels(RECT{56, 0, 550, 24}, kBack), (550 - 56) * 24);
  EXPECT_EQ(shot.CountPixels(RECT{0, 0, 56, 24}, kBack), 0);
  // The number is printed three characters wide, so 10 gets one leading blank while 100 gets none.
  ExpectPercentText(L" 10 %");
}

// This guards the check itself: text without the leading blank must not match, so
// ExpectPercentText would notice if the padding were lost.
TEST_F(GradientBar, PercentTextCheckSeesThePadding) {
  Make(550, 24);
  bar.SetRange(0, 10);
  bar.SetPos(1);
  bar.ShowPercent(TRUE);
  const qotest::Capture printed = Printed();
  EXPECT_NE(printed.Pixels(), PrintedWithText(L"10 %").Pixels());
}

// Position 0 and position 11, above the upper bound of 10, both leave every client pixel in the
// system button face colour, with no gradient, background or text.
TEST_F(GradientBar, PositionAtOrAboveTheEndsShowsOnlyTheButtonFace) {
  Make(550, 24);
  bar.ShowPercent(TRUE);
  bar.SetRange(0, 10);
  for (int pos : {0, 11}) {
    bar.SetPos(pos);
    const qotest::Capture shot = Printed();
    EXPECT_EQ(shot.CountPixels(RECT{0, 0, 550, 24}, ::GetSysColor(COLOR_BTNFACE)), 550 * 24) << pos;
  }
}

TEST_F(GradientBar, FullBarHasEveryBandNoBackgroundAndHundredPercent) {
  Make(550, 24);
  bar.SetRange(0, 10);
  bar.SetPos(10);
  const qotest::Capture shot = Printed();
  EXPECT_EQ(shot.Pixel(0, kRow), kCyan);
  EXPECT_EQ(shot.Pixel(549, kRow), RGB(254, 0, 122));  // the 252nd band
  EXPECT_EQ(shot.CountPixels(RECT{0, 0, 550, 24}, kBack), 0);
  ExpectPercentText(L"100 %");
}

// GetRange gives back only the low sixteen bits of 70000, which is 4464. Yet position 7000 paints
// exactly like position 1 of 10, with the same 56 columns and the same percent text.
TEST_F(GradientBar, UpperBoundAboveSixteenBitsPaintsInFullWindowKeepsLowBits) {
  Make(550, 24);
  bar.SetRange(0, 70000);
  int lower = -1;
  int upper = -1;
  bar.GetRange(lower, upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 70000 & 0xFFFF);
  bar.SetPos(7000);  // a tenth of the stored range
  const qotest::Capture shot = Printed();
  EXPECT_EQ(shot.Pixel(55, kRow), RGB(28, 195, 207));
  EXPECT_EQ(shot.Pixel(56, kRow), kBack);
  ExpectPercentText(L" 10 %");
}

TEST_F(GradientBar, EqualColoursPaintASolidBar) {
  Make(550, 24);
  const COLORREF teal = RGB(0, 128, 128);
  bar.SetStartColor(teal);
  bar.SetEndColor(teal);
  bar.SetRange(0, 10);
  bar.SetPos(1);
  const qotest::Capture shot = Printed();
  EXPECT_EQ(shot.CountPixels(RECT{0, 0, 56, 24}, teal), 56 * 24);
  EXPECT_EQ(shot.CountPixels(RECT{56, 0, 550, 24}, kBack), (550 - 56) * 24);
}

// Position 5 of 10 over 100 rows gives extent 50. Row 50 belongs to band 128 and is painted, and
// every row from 51 down is background.
TEST_F(GradientBar, VerticalBarGrowsDownFromTheTop) {
  Make(24, 100, PBS_VERTICAL);
  bar.SetRange(0, 10);
  bar.SetPos(5);  // extent 50
  const qotest::Capture shot = Printed();
  // Bands are 0.4 pixels high: the first two are empty, the third covers row 0.
  const gradient::BandPlan plan = gradient::PlanBands(kCyan, kPink, 100);
  ASSERT_EQ(gradient::BandRect(plan, 2, 24, 100, true), (gradient::Rect{0, 0, 25, 1}));
  EXPECT_EQ(shot.Pixel(1, 0), gradient::BandColor(plan, kCyan, 2));
  EXPECT_NE(shot.Pixel(1, 50), kBack);
  EXPECT_EQ(shot.Pixel(1, 51), kBack);  // band 128 ends at 51
  EXPECT_EQ(shot.CountPixels(RECT{0, 51, 24, 100}, kBack), 24 * 49);
}

// The message returns TRUE but leaves the magenta fill untouched, so the bar adds nothing to the
// erase pass.
TEST_F(GradientBar, EraseBackgroundDrawsNothing) {
  Make(550, 24);
  qotest::Canvas canvas(550, 24);
  canvas.Fill(All(), RGB(255, 0, 255));
  EXPECT_EQ(::SendMessageW(bar.m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.Dc()), 0), TRUE);
  EXPECT_EQ(canvas.Take().CountPixels(All(), RGB(255, 0, 255)), 550 * 24);
}

// PaintBar, called straight on a device context, honours the clip box. With the clip at columns
// 100..199, band 46 appears at its own column 100, not shifted, and columns 99 and 200 stay
// magenta.
TEST_F(GradientBar, MemoryDcDrawsOnlyTheClipBoxInPlace) {
  Make(550, 24);
  bar.SetRange(0, 10);
  bar.SetPos(10);
  qotest::Canvas canvas(550, 24);
  canvas.Fill(All(), RGB(255, 0, 255));
  ::IntersectClipRect(canvas.Dc(), 100, 0, 200, 24);
  bar.PaintBar(canvas.Dc());
  const qotest::Capture shot = canvas.Take();
  const gradient::BandPlan plan = gradient::PlanBands(kCyan, kPink, 550);
  ASSERT_EQ(gradient::BandRect(plan, 46, 550, 24, false).left, 100);
  EXPECT_EQ(shot.Pixel(100, kRow), gradient::BandColor(plan, kCyan, 46));
  EXPECT_EQ(shot.Pixel(99, kRow), RGB(255, 0, 255));
  EXPECT_EQ(shot.Pixel(200, kRow), RGB(255, 0, 255));
}

// This covers the real WM_PAINT path instead of WM_PRINTCLIENT. The window is shown, invalidated
// and updated synchronously, and then its client area is copied out through a client DC.
TEST_F(GradientBar, PaintMessageDrawsTheBarOnTheWindow) {
  Make(550, 24);
  bar.SetRange(0, 10);
  bar.SetPos(1);
  ::ShowWindow(bar.m_hWnd, SW_SHOWNOACTIVATE);
  bar.Invalidate();
  bar.UpdateWindow();
  qotest::Canvas canvas(550, 24);
  canvas.Fill(All(), RGB(1, 2, 3));
  {
    CClientDC window(&bar);
    ::BitBlt(canvas.Dc(), 0, 0, 550, 24, window, 0, 0, SRCCOPY);
  }
  const qotest::Capture shot = canvas.Take();
  EXPECT_EQ(shot.Pixel(0, kRow), kCyan);
  EXPECT_EQ(shot.Pixel(56, kRow), kBack);
}

}  // namespace
