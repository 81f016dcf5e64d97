/*
 * Tests window capture and PNG saving. Sleeper processes paint top-level windows in a chosen
 * colour, which the tests find and then capture or close. An in-process window checks PrintWindow
 * against its WM_PRINTCLIENT answer, while Canvas and a hand-built Capture check pixel reads and
 * the saved PNG's byte layout. Each test gets a scratch folder from ScratchFolderTest, where the
 * sleeper is copied as painter.exe.
 */
#include <gtest/gtest.h>

#include "support_fixtures.h"

namespace qotest {
namespace {

constexpr wchar_t kClass[] = L"QoCaptureTestWindow";

class CaptureTest : public ScratchFolderTest {
 protected:
  TestProcess StartWindow(const wchar_t* title, COLORREF colour) {
    SleeperOptions options;
    // Exit code 4 is the sleeper's natural-end code, which lets ClosedWindowEndsItsProcess tell a
    // closed window from Kill's default code 1.
    options.exitCode = 4;
    options.windowClass = kClass;
    options.windowTitle = title;
    options.colour = colour;
    return StartSleeperAt(m_folder + L"\\painter.exe", options);
  }
};

TEST_F(CaptureTest, ScreenCaptureShowsThePaintedColour) {
  const COLORREF colour = RGB(255, 0, 122);
  TestProcess painter = StartWindow(L"Capture red", colour);
  ASSERT_TRUE(painter.Started());
  HWND window = WaitForTopLevelWindow(kClass, L"Capture red", 10000);
  ASSERT_NE(window, nullptr);

  const Capture capture = CaptureClientAreaWhen(window, 100, 60, colour, 5000);
  ASSERT_FALSE(capture.Empty());
  EXPECT_EQ(capture.Width(), 200);
  EXPECT_EQ(capture.Height(), 120);
  const RECT all{0, 0, capture.Width(), capture.Height()};
  // Every one of the 200 * 120 = 24000 pixels must have the painted colour.
  EXPECT_EQ(capture.CountPixels(all, colour), 200 * 120);
  // The PNG is written only when the test has failed.
  if (HasFailure()) capture.SavePng(ProgramFolder() + L"\\capture-failure.png");
}

TEST_F(CaptureTest, ClosedWindowEndsItsProcess) {
  TestProcess painter = StartWindow(L"Capture close", RGB(0, 0, 255));
  HWND window = WaitForTopLevelWindow(kClass, L"Capture close", 10000);
  ASSERT_NE(window, nullptr);

  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(painter.WaitForExit(WaitLimit(5000)));
  EXPECT_FALSE(IsWindow(window));
  // Closing the window ends the sleeper with its natural exit code, 4.
  EXPECT_EQ(painter.ExitCode(), 4u);
}

// An in-process window that paints its colour on WM_PAINT and, when the flag is
// set, on WM_PRINTCLIENT too.
struct PaintedWindow {
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    RECT client;
    GetClientRect(window, &client);
    if (message == WM_PAINT) {
      PAINTSTRUCT paint;
      Fill(BeginPaint(window, &paint), client);
      EndPaint(window, &paint);
      return 0;
    }
    if (message == WM_PRINTCLIENT && answersPrint) {
      Fill(reinterpret_cast<HDC>(wParam), client);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  static void Fill(HDC dc, const RECT& area) {
    HBRUSH brush = CreateSolidBrush(RGB(3, 217, 217));
    FillRect(dc, &area, brush);
    DeleteObject(brush);
  }
  // Static, so that Proc, a plain window procedure, can read it; it is set before each window is
  // created.
  static inline bool answersPrint = false;
};

// Under Wine PrintWindow works on windows of the calling process only (a DC
// does not cross processes), and shows only what they paint for WM_PRINTCLIENT.
TEST_F(CaptureTest, PrintWindowShowsWhatTheWindowPrints) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = PaintedWindow::Proc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"QoPrintedWindow";
  // Registered once for both passes.
  RegisterClassW(&windowClass);
  // The same window is tried answering and not answering WM_PRINTCLIENT: either all 50 * 40 = 2000
  // pixels have the colour, or none does.
  for (bool answersPrint : {true, false}) {
    PaintedWindow::answersPrint = answersPrint;
    HWND window = CreateWindowExW(0, L"QoPrintedWindow", L"", WS_POPUP, 0, 0, 50, 40, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    const Capture capture = CaptureClientArea(window, CaptureSource::PrintWindow);
    // The window is destroyed before the assertions, so a failing assertion does not leave it
    // open.
    DestroyWindow(window);
    ASSERT_EQ(capture.Width(), 50);
    EXPECT_EQ(capture.CountPixels(RECT{0, 0, 50, 40}, RGB(3, 217, 217)), answersPrint ? 2000 : 0)
        << "window answers WM_PRINTCLIENT: " << answersPrint;
  }
}

TEST_F(CaptureTest, CanvasReadsPixelsWhereTheyWerePainted) {
  Canvas canvas(30, 20);
  ASSERT_TRUE(canvas.Valid());
  // The left band, 10 by 20, has 200 coloured pixels; the remaining 20 by 20 are black.
  canvas.Fill(RECT{0, 0, 10, 20}, RGB(3, 217, 217));
  canvas.Fill(RECT{10, 0, 30, 20}, RGB(0, 0, 0));

  const Capture capture = canvas.Take();
  ASSERT_EQ(capture.Width(), 30);
  ASSERT_EQ(capture.Height(), 20);
  // (9, 19) is the left band's last pixel and (10, 0) the black part's first; x = 30 is one past
  // the right edge, which gives CLR_INVALID.
  EXPECT_EQ(capture.Pixel(9, 19), RGB(3, 217, 217));
  EXPECT_EQ(capture.Pixel(10, 0), RGB(0, 0, 0));
  EXPECT_EQ(capture.Pixel(30, 0), CLR_INVALID);
  EXPECT_EQ(capture.CountPixels(RECT{0, 0, 30, 20}, RGB(3, 217, 217)), 200);
}

TEST_F(CaptureTest, SavedImageIsAPngOfItsSize) {
  // Six pixels row-major as 0xRRGGBB: red, green and blue on top; black, white and 0x030D9D below.
  const Capture capture(3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0, 0xFFFFFF, 0x030D9D});
  const std::wstring png = m_folder + L"\\c.png";
  ASSERT_TRUE(capture.SavePng(png));

  const std::string pngBytes = ReadWholeFile(png).value_or("");
  ASSERT_GT(pngBytes.size(), 24u);
  EXPECT_EQ(pngBytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The width and height start at offset 16: 8 signature bytes, then the 4-byte length and 4-byte
  // type of the header chunk.
  EXPECT_EQ(pngBytes.substr(16, 8), std::string("\0\0\0\x03\0\0\0\x02", 8)) << "width, height";

  // Stored (uncompressed) rows follow the zlib and block headers of the first data chunk, top row
  // first, each after its filter byte: 8 signature + 25 header chunk + 8 + 2 + 5 bytes.
  constexpr size_t kRows = 48;
  ASSERT_GT(pngBytes.size(), kRows + 20);
  EXPECT_EQ(pngBytes.substr(kRows, 4), std::string("\0\xff\0\0", 4)) << "top-left red";
  // The second row starts 10 bytes later (a filter byte plus 3 * 3 pixel bytes); its third pixel
  // comes after the filter byte and two pixels, at +7.
  EXPECT_EQ(pngBytes.substr(kRows + 10 + 7, 3), std::string("\x03\x0d\x9d", 3)) << "bottom-right";
}

}  // namespace
}  // namespace qotest
