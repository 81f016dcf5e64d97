// The shell both programs' dialogs share, on a dialog of the programs' shape: system menu and
// about box, the window cut to its picture, icons, the keyboard filter, the label colours, the
// progress bar set-up and the single-instance rule.
#include <windows.h>

#include <commctrl.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/window/gradient_progress.h"
#include "common/process/single_instance.h"
#include "common/window/splash_bar.h"
#include "common/window/splash_dialog.h"
#include "common/base/win_handle.h"
#include "splash_test_ids.h"
#include "window_find.h"

namespace {

constexpr qo::SplashResources kResources{IDI_SPLASH_ICON,  IDB_SPLASH_PICTURE, IDS_SPLASH_ABOUT,
                                         IDM_SPLASH_ABOUT, IDD_SPLASH_ABOUT,   IDC_SPLASH_VERSION};
constexpr int kPictureWidth = 661;
constexpr int kPictureHeight = 381;
constexpr int kBarUpper = 5000;
// Timer messages the check sends or posts (no timer runs): work to do on the dialog's thread,
// and a marker that shows the dialog still serves its queue.
constexpr UINT_PTR kRunHereId = 7001;
constexpr UINT_PTR kMarkerId = 7002;

// Set up as both programs set up their dialogs; a check works on it from another thread and
// the dialog is closed when the check returns.
class TestSplash : public CSplashDialog {
 public:
  explicit TestSplash(std::function<void(HWND)> check)
      : CSplashDialog(IDD_SPLASH_TEST, kResources),
        m_check(std::move(check)),
        m_markerSeen(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~TestSplash() override {
    if (m_checker.joinable()) m_checker.join();
  }
  HANDLE MarkerSeen() const { return m_markerSeen.Get(); }
  // Runs `work` on the dialog's thread and returns when it is done.
  void OnDialogThread(std::function<void()> work) {
    m_work = std::move(work);
    ::SendMessageW(m_hWnd, WM_TIMER, kRunHereId, 0);
  }

 protected:
  BOOL OnInitDialog() override {
    CSplashDialog::OnInitDialog();
    AddAboutMenuItem();
    SetWindowIcons();
    ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
    ShapeWindowToPicture();
    m_progress.SubclassDlgItem(IDC_SPLASH_PROGRESS, this);
    qo::SetUpSplashBar(m_progress, kBarUpper, TRUE);
    const HWND window = m_hWnd;
    m_checker = std::thread([this, window] {
      m_check(window);
      ::PostMessageW(window, WM_CLOSE, 0, 0);
    });
    return TRUE;
  }

  void OnTimer(UINT_PTR id) override {
    if (id == kRunHereId) m_work();
    if (id == kMarkerId) ::SetEvent(m_markerSeen.Get());
  }

 private:
  std::function<void(HWND)> m_check;
  std::thread m_checker;
  std::function<void()> m_work;
  CGradientProgressCtrl m_progress;
  qo::UniqueHandle m_markerSeen;
};

// Runs the splash modally on this thread with `check` on another; returns DoModal's result.
INT_PTR RunSplash(const std::function<void(HWND, TestSplash&)>& check) {
  TestSplash* self = nullptr;
  TestSplash dialog([&](HWND window) { check(window, *self); });
  self = &dialog;
  return dialog.DoModal();
}

// True when the dialog still runs its message loop after everything posted before.
bool StillRunsAfterPostedMessages(HWND window, const TestSplash& dialog) {
  return ::PostMessageW(window, WM_TIMER, kMarkerId, 0) &&
         ::WaitForSingleObject(dialog.MarkerSeen(), 10000) == WAIT_OBJECT_0;
}

class SplashDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&classes);
  }
};

TEST_F(SplashDialog, SystemMenuEndsWithSeparatorAndAboutEntry) {
  std::wstring lastText;
  UINT lastId = 0;
  bool separatorBefore = false;
  RunSplash([&](HWND window, TestSplash& dialog) {
    dialog.OnDialogThread([&] {
      HMENU menu = ::GetSystemMenu(window, FALSE);
      const int count = ::GetMenuItemCount(menu);
      if (count < 2) return;
      wchar_t text[64] = {};
      ::GetMenuStringW(menu, count - 1, text, 64, MF_BYPOSITION);
      lastText = text;
      lastId = ::GetMenuItemID(menu, count - 1);
      MENUITEMINFOW before{};
      before.cbSize = sizeof before;
      before.fMask = MIIM_FTYPE;
      separatorBefore = ::GetMenuItemInfoW(menu, count - 2, TRUE, &before) && (before.fType & MFT_SEPARATOR) != 0;
    });
  });
  EXPECT_EQ(lastText, L"&About splash test...");
  EXPECT_EQ(lastId, static_cast<UINT>(IDM_SPLASH_ABOUT));
  EXPECT_TRUE(separatorBefore);
}

TEST_F(SplashDialog, WindowTakesThePictureSizeCentredWithRoundedCorners) {
  RECT placed{};
  POINT offset{};
  struct Probe {
    POINT point;
    bool inside;
  };
  // Corner ellipses of 18 x 18: the corner pixel is cut, the ellipse's inner part is kept.
  const Probe probes[] = {{{0, 0}, false},
                          {{kPictureWidth - 1, 0}, false},
                          {{0, kPictureHeight - 1}, false},
                          {{kPictureWidth - 1, kPictureHeight - 1}, false},
                          {{1, 1}, false},
                          {{9, 9}, true},
                          {{kPictureWidth / 2, 0}, true},
                          {{0, kPictureHeight / 2}, true},
                          {{kPictureWidth - 10, kPictureHeight - 10}, true}};
  std::vector<bool> inside;
  int regionKind = ERROR;
  RunSplash([&](HWND window, TestSplash& dialog) {
    dialog.OnDialogThread([&] {
      ::GetWindowRect(window, &placed);
      offset = qotest::OffsetFromWorkAreaCentre(window);
      HRGN region = ::CreateRectRgn(0, 0, 0, 0);
      regionKind = ::GetWindowRgn(window, region);
      for (const Probe& probe : probes)
        inside.push_back(::PtInRegion(region, probe.point.x, probe.point.y) != FALSE);
      ::DeleteObject(region);
    });
  });
  EXPECT_EQ(placed.right - placed.left, kPictureWidth);
  EXPECT_EQ(placed.bottom - placed.top, kPictureHeight);
  EXPECT_LE(std::abs(offset.x), 1) << offset.x;
  EXPECT_LE(std::abs(offset.y), 1) << offset.y;
  ASSERT_EQ(regionKind, COMPLEXREGION);
  for (size_t i = 0; i < inside.size(); ++i) {
    EXPECT_EQ(inside[i], probes[i].inside) << probes[i].point.x << "," << probes[i].point.y;
  }
}

TEST_F(SplashDialog, IconIsTheWindowsAndTheDragIcon) {
  const HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_SPLASH_ICON));
  ASSERT_NE(icon, nullptr);
  LRESULT big = 0, small = 0, drag = 0;
  RunSplash([&](HWND window, TestSplash&) {
    big = ::SendMessageW(window, WM_GETICON, ICON_BIG, 0);
    small = ::SendMessageW(window, WM_GETICON, ICON_SMALL, 0);
    drag = ::SendMessageW(window, WM_QUERYDRAGICON, 0, 0);
  });
  EXPECT_EQ(reinterpret_cast<HICON>(big), icon);
  EXPECT_EQ(reinterpret_cast<HICON>(small), icon);
  EXPECT_EQ(reinterpret_cast<HICON>(drag), icon);
}

TEST_F(SplashDialog, AboutEntryOpensTheAboutBoxAndEndsNothing) {
  bool opened = false;
  bool closed = false;
  bool stillRuns = false;
  const INT_PTR result = RunSplash([&](HWND window, TestSplash& dialog) {
    // The low four bits of a system command are the system's own.
    ::PostMessageW(window, WM_SYSCOMMAND, IDM_SPLASH_ABOUT | 0x3, 0);
    HWND about = qotest::WaitForTopLevelWindow(L"#32770", L"About splash test", 10000);
    opened = about != nullptr;
    if (!opened) return;
    ::PostMessageW(about, WM_COMMAND, IDOK, 0);
    closed = qotest::WaitForWindowGone(L"#32770", L"About splash test", 10000);
    stillRuns = StillRunsAfterPostedMessages(window, dialog);
  });
  EXPECT_TRUE(opened);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(stillRuns);
  EXPECT_EQ(result, IDCANCEL) << "ended by the check's close";
}

TEST_F(SplashDialog, OtherSystemCommandsReachTheWindow) {
  bool iconic = false;
  RunSplash([&](HWND window, TestSplash&) {
    ::SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    iconic = ::IsIconic(window) != FALSE;
  });
  EXPECT_TRUE(iconic);
}

// Without the filter the dialog's keyboard handling would end the dialog on Enter or Escape.
TEST_F(SplashDialog, EnterEscapeAndTabDoNothing) {
  bool stillRuns = false;
  const INT_PTR result = RunSplash([&](HWND window, TestSplash& dialog) {
    for (WPARAM key : {VK_RETURN, VK_ESCAPE, VK_TAB}) {
      ::PostMessageW(window, WM_KEYDOWN, key, 1);
      ::PostMessageW(window, WM_KEYUP, key, 0xC0000001);
    }
    stillRuns = StillRunsAfterPostedMessages(window, dialog);
  });
  EXPECT_TRUE(stillRuns);
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(SplashDialog, VersionLabelIsLightTextWithoutBackground) {
  struct Seen {
    HBRUSH brush = nullptr;
    COLORREF text = 0;
    int mode = 0;
  };
  Seen version, other;
  RunSplash([&](HWND window, TestSplash&) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    for (auto [id, seen] : {std::pair{IDC_SPLASH_VERSION, &version}, std::pair{IDC_SPLASH_OTHER, &other}}) {
      ::SetTextColor(dc, RGB(0, 0, 0));
      ::SetBkMode(dc, OPAQUE);
      seen->brush = reinterpret_cast<HBRUSH>(::SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                            reinterpret_cast<LPARAM>(::GetDlgItem(window, id))));
      seen->text = ::GetTextColor(dc);
      seen->mode = ::GetBkMode(dc);
    }
    ::DeleteDC(dc);
  });
  const HBRUSH hollow = static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
  EXPECT_EQ(version.brush, hollow);
  EXPECT_EQ(version.text, RGB(240, 240, 240));
  EXPECT_EQ(version.mode, TRANSPARENT);
  EXPECT_NE(other.brush, hollow);
  EXPECT_NE(other.text, RGB(240, 240, 240));
}

TEST_F(SplashDialog, BarIsPlacedWithItsRangeAndWindowText) {
  RECT place{};
  PBRANGE range{};
  LRESULT position = -1;
  wchar_t text[32] = {};
  RunSplash([&](HWND window, TestSplash& dialog) {
    // On the dialog's thread the window cannot move between the two rectangle calls.
    dialog.OnDialogThread([&] {
      HWND bar = ::GetDlgItem(window, IDC_SPLASH_PROGRESS);
      ::GetWindowRect(bar, &place);
      ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
      ::SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
      position = ::SendMessageW(bar, PBM_GETPOS, 0, 0);
      ::GetWindowTextW(bar, text, 32);
    });
  });
  EXPECT_EQ(place.left, qo::kSplashBarRect.left);
  EXPECT_EQ(place.top, qo::kSplashBarRect.top);
  EXPECT_EQ(place.right, qo::kSplashBarRect.right);
  EXPECT_EQ(place.bottom, qo::kSplashBarRect.bottom);
  EXPECT_EQ(range.iLow, 0);
  EXPECT_EQ(range.iHigh, kBarUpper);
  EXPECT_EQ(position, 0);
  EXPECT_STREQ(text, L"qo_progress");
}

TEST(SingleInstance, OnlyTheFirstClaimHoldsTheName) {
  const std::wstring name = L"qo.splash_test." + std::to_wstring(::GetCurrentProcessId());
  {
    qo::SingleInstance first;
    ASSERT_TRUE(first.Claim(name.c_str()));
    qo::SingleInstance second;
    EXPECT_FALSE(second.Claim(name.c_str()));
    // The refused claim must not give up the name the first one holds.
    qo::SingleInstance third;
    EXPECT_FALSE(third.Claim(name.c_str()));
  }
  qo::SingleInstance afterwards;
  EXPECT_TRUE(afterwards.Claim(name.c_str())) << "the name is free once its holder is gone";
}

}  // namespace
