// Modal dialogs from a resource: this-binding, handlers, default processing,
// the modal loop, subclassed controls and the background image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/afx.h"
#include "test_ids.h"

namespace {

// Id of the 20 ms timer that walks LifecycleDialog through its stages; OnTimer hands any other id
// to the base class.
constexpr UINT_PTR kTickTimer = 7;

// A static control whose painting is counted and whose erase is swallowed.
class CountingLabel : public CWnd {
 public:
  // Counts OnPaint calls that reach this object; a nonzero count after DoModal shows the
  // subclassed label's own messages were routed to it.
  int paints = 0;
  void OnPaint() override {
    ++paints;
    CWnd::OnPaint();  // the static still draws itself
  }
};

// Runs through init, timer, paint and close on its own, recording each handler.
class LifecycleDialog : public CDialog {
 public:
  LifecycleDialog() : CDialog(IDD_TEST_DIALOG) {}

  // Order in which the handlers first ran; the timer is recorded only on its first tick, so later
  // ticks do not add entries.
  std::vector<std::string> calls;
  // Captured in OnInitDialog and checked after DoModal, to show the window existed during init and
  // was destroyed afterwards.
  HWND hwndAtInit = nullptr;
  HWND labelAtInit = nullptr;
  int ticks = 0;
  int paints = 0;
  // Paints counted across Invalidate plus UpdateWindow on the third tick; 1 means UpdateWindow
  // delivered WM_PAINT at once instead of leaving it queued.
  int paintsByUpdate = 0;
  // Bound to IDC_TEST_LABEL by DoDataExchange during CDialog::OnInitDialog, and expected to be
  // unbound once the dialog window is gone.
  CountingLabel label;

  BOOL OnInitDialog() override {
    calls.push_back("init");
    hwndAtInit = m_hWnd;
    // Looked up before the base OnInitDialog runs: the control already exists, but `label` is not
    // bound yet, so this is the handle it should receive.
    labelAtInit = GetDlgItem(IDC_TEST_LABEL);
    SetTimer(kTickTimer, 20);
    BOOL result = CDialog::OnInitDialog();  // binds the label
    // Compared right after the base call, which proves DoDataExchange ran inside
    // CDialog::OnInitDialog and not later.
    boundAtInit = label.m_hWnd == labelAtInit;
    return result;
  }
  // Each call's result is kept, so the test can check that binding ran exactly once and succeeded
  // ({TRUE}).
  void DoDataExchange() override { bindResults.push_back(label.SubclassDlgItem(IDC_TEST_LABEL, this)); }
  bool boundAtInit = false;
  std::vector<BOOL> bindResults;
  void OnTimer(UINT_PTR id) override {
    if (id != kTickTimer) return CDialog::OnTimer(id);
    if (++ticks == 1) calls.push_back("timer");
    // On the third tick the dialog repaints synchronously; paints before and after bracket exactly
    // the paint caused by this pair of calls.
    if (ticks == 3) {
      const int before = paints;
      Invalidate();
      UpdateWindow();
      paintsByUpdate = paints - before;
    }
    // The timer is killed before the close is posted, so no sixth tick arrives and ticks ends at
    // 5; posting lets the modal loop deliver WM_CLOSE through normal dispatch.
    if (ticks == 5) {
      KillTimer(kTickTimer);
      ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    }
  }
  void OnPaint() override {
    ++paints;
    CDialog::OnPaint();
  }
  void OnClose() override {
    calls.push_back("close");
    CDialog::OnClose();  // the dialog manager turns it into IDCANCEL
  }
  void OnCancel() override {
    calls.push_back("cancel");
    CDialog::OnCancel();
  }
};

// Expected trace: init, first tick, close on tick 5, which the base OnClose turns into a cancel,
// so DoModal returns IDCANCEL.
TEST(AfxDialog, ModalDialogRunsInitTimerPaintAndClose) {
  LifecycleDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  const std::vector<std::string> expected{"init", "timer", "close", "cancel"};
  EXPECT_EQ(dialog.calls, expected);
  EXPECT_EQ(dialog.paintsByUpdate, 1);  // Invalidate + UpdateWindow reach OnPaint at once
  EXPECT_NE(dialog.hwndAtInit, nullptr);
  EXPECT_NE(dialog.labelAtInit, nullptr);
  EXPECT_EQ(dialog.ticks, 5);
  EXPECT_TRUE(dialog.boundAtInit);
  EXPECT_EQ(dialog.bindResults, (std::vector<BOOL>{TRUE}));
  EXPECT_GE(dialog.label.paints, 1);
  // Window gone, objects unbound.
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  // The subclassed child object is unbound together with the dialog, not left holding a dead
  // handle.
  EXPECT_EQ(dialog.label.m_hWnd, nullptr);
  EXPECT_FALSE(::IsWindow(dialog.hwndAtInit));
}

// Sends itself the messages of the other handlers from OnInitDialog's first tick.
class HandlerDialog : public CDialog {
 public:
  HandlerDialog() : CDialog(IDD_TEST_DIALOG) {}

  // -1, -1 is a point the handler never receives here, so an unchanged value means OnLButtonDown
  // never ran.
  POINT click{-1, -1};
  UINT sysCommand = 0;
  HWND colouredStatic = nullptr;
  // 99 matches no CTLCOLOR_ constant, so it changes only if OnCtlColor saw the label.
  UINT colourType = 99;
  HICON icon = ::LoadIconW(nullptr, IDI_APPLICATION);
  LRESULT dragIconResult = 0;
  LRESULT brushResult = 0;
  // A stock brush needs no deletion; the test compares the WM_CTLCOLORSTATIC result with this
  // exact handle.
  HBRUSH brush = static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // The messages are sent from the first tick so that they arrive while the modal loop runs, not
    // during creation.
    SetTimer(1, 10);
    return TRUE;
  }
  void OnTimer(UINT_PTR) override {
    KillTimer(1);
    // MAKELPARAM(621, 39) puts x in the low word and y in the high word; OnLButtonDown must unpack
    // them into POINT{621, 39}.
    SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(621, 39));
    SendMessage(WM_SYSCOMMAND, 0x0010, 0);
    // The HCURSOR that OnQueryDragIcon returns must come back as this LRESULT unchanged.
    dragIconResult = SendMessage(WM_QUERYDRAGICON);
    HWND label = GetDlgItem(IDC_TEST_LABEL);
    HDC dc = ::GetDC(label);
    // Sent through the raw API with the label's own DC and handle, so the result is exactly what
    // the dispatch returns from OnCtlColor.
    brushResult =
        ::SendMessageW(m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label));
    ::ReleaseDC(label, dc);
    // 77 is a result only this timer produces, so DoModal returning it proves the dialog ended
    // here.
    EndDialog(77);
  }
  void OnLButtonDown(UINT, POINT point) override { click = point; }
  void OnSysCommand(UINT id, LPARAM lParam) override {
    // The low four bits of a WM_SYSCOMMAND id are masked off before comparing; any other command
    // goes to the base handler so the system menu keeps working.
    if ((id & 0xFFF0) == 0x0010) {
      sysCommand = id;
      return;
    }
    CDialog::OnSysCommand(id, lParam);
  }
  HCURSOR OnQueryDragIcon() override { return icon; }
  HBRUSH OnCtlColor(HDC hdc, HWND control, UINT ctlType) override {
    // The base runs for every control first, so controls other than the label keep their default
    // colouring.
    HBRUSH fallback = CDialog::OnCtlColor(hdc, control, ctlType);
    if (::GetDlgCtrlID(control) != IDC_TEST_LABEL) return fallback;
    colouredStatic = control;
    colourType = ctlType;
    return brush;
  }
};

TEST(AfxDialog, HandlersReceiveTheirArgumentsAndResults) {
  HandlerDialog dialog;
  EXPECT_EQ(dialog.DoModal(), 77);
  EXPECT_EQ(dialog.click.x, 621);
  EXPECT_EQ(dialog.click.y, 39);
  EXPECT_EQ(dialog.sysCommand, 0x0010u);
  EXPECT_EQ(dialog.dragIconResult, reinterpret_cast<LRESULT>(dialog.icon));
  EXPECT_EQ(dialog.brushResult, reinterpret_cast<LRESULT>(dialog.brush));
  EXPECT_NE(dialog.colouredStatic, nullptr);
  EXPECT_EQ(dialog.colourType, static_cast<UINT>(CTLCOLOR_STATIC));
}

// Posts a key to itself on the first tick; ends on the second.
class KeyDialog : public CDialog {
 public:
  // swallowEnter chooses whether PreTranslateMessage eats the Enter key or lets the dialog manager
  // press the default button.
  explicit KeyDialog(bool swallowEnter) : CDialog(IDD_TEST_DIALOG), m_swallowEnter(swallowEnter) {}
  int seenReturnKeys = 0;
  bool okPressed = false;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // The 30 ms timer ends the dialog with 5 unless Enter has already ended it with IDOK.
    SetTimer(1, 30);
    ::PostMessageW(m_hWnd, WM_KEYDOWN, VK_RETURN, 0);
    return TRUE;
  }
  void OnTimer(UINT_PTR) override {
    KillTimer(1);
    EndDialog(5);
  }
  void OnOK() override {
    okPressed = true;
    CDialog::OnOK();
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    // Counted before either branch, so both dialogs record the single posted key once.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) ++seenReturnKeys;
    // Returning TRUE for Enter stops the message before the dialog manager, so OnOK is never
    // called; every other message is returned FALSE and processed normally.
    if (m_swallowEnter) return msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN;
    return CDialog::PreTranslateMessage(msg);
  }

 private:
  bool m_swallowEnter;
};

TEST(AfxDialog, PreTranslateMessageSeesKeysBeforeTheDialogManager) {
  KeyDialog keyboard(false);
  EXPECT_EQ(keyboard.DoModal(), IDOK);  // Enter pressed the default button
  EXPECT_EQ(keyboard.seenReturnKeys, 1);
  EXPECT_TRUE(keyboard.okPressed);

  KeyDialog swallowing(true);
  // 5 is the timer's result: the swallowed Enter did not end the dialog.
  EXPECT_EQ(swallowing.DoModal(), 5);
  EXPECT_EQ(swallowing.seenReturnKeys, 1);
  EXPECT_FALSE(swallowing.okPressed);
}

// Posts WM_QUIT before its modal loop starts, so the loop's first retrieval is the quit.
class QuitDialog : public CDialog {
 public:
  QuitDialog() : CDialog(IDD_TEST_DIALOG) {}
  BOOL OnInitDialog() override {
    ::PostQuitMessage(3);
    return CDialog::OnInitDialog();
  }
};

TEST(AfxDialog, QuitMessageEndsTheDialogAndIsPostedAgain) {
  QuitDialog dialog;
  EXPECT_EQ(dialog.DoModal(), -1);
  MSG msg{};
  // PM_REMOVE takes the re-posted quit off the queue so it cannot end a later test's loop; wParam
  // carries the code 3.
  ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST(AfxDialog, MissingTemplateFailsWithMinusOne) {
  // 4242 is none of the ids in test_ids.h, so no template exists for it.
  CDialog dialog(4242);
  EXPECT_EQ(dialog.DoModal(), -1);
}

// Shows a tiled background; the test has it erase a memory DC.
class BackgroundDialog : public CDialog {
 public:
  BackgroundDialog() : CDialog(IDD_TEST_DIALOG) {}
  // CLR_INVALID until OnTimer reads the pixels, so a dialog that never erased leaves a value no
  // RGB comparison matches.
  COLORREF corner = CLR_INVALID;
  COLORREF tileEdge = CLR_INVALID;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetBackgroundImage(MakeTile(), BackgroundLayout::Tile, TRUE);
    ::ShowWindow(GetDlgItem(IDC_TEST_LABEL), SW_HIDE);
    ::ShowWindow(GetDlgItem(IDC_TEST_PROGRESS), SW_HIDE);
    ::ShowWindow(GetDlgItem(IDOK), SW_HIDE);
    SetTimer(1, 10);
    return TRUE;
  }
  void OnTimer(UINT_PTR) override {
    KillTimer(1);
    RECT client{};
    GetClientRect(&client);
    // The erase is sent to a memory DC sized to the client area, so the pixels read back come only
    // from the background drawing.
    CClientDC screen(this);
    CDC memory;
    memory.CreateCompatibleDC(screen);
    CBitmap canvas;
    canvas.CreateCompatibleBitmap(screen, client.right, client.bottom);
    CDCSelection selection(memory, canvas);
    ::SendMessageW(m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.m_hDC), 0);
    corner = memory.GetPixel(0, 0);
    tileEdge = memory.GetPixel(8, 0);  // second tile: first column is red again
    EndDialog(IDOK);
  }

 private:
  // 8x8: red first column, green elsewhere.
  static HBITMAP MakeTile() {
    // The tile is made compatible with the screen DC, not the memory DC, whose initial bitmap is
    // monochrome.
    HDC screen = ::GetDC(nullptr);
    CDC memory;
    memory.CreateCompatibleDC(screen);
    HBITMAP tile = ::CreateCompatibleBitmap(screen, 8, 8);
    ::ReleaseDC(nullptr, screen);
    CDCSelection selection(memory, tile);
    // Green fill first, then column x = 0 red: pixels 0 and 8 are red when the 8-pixel tile
    // repeats from the left edge.
    memory.FillSolidRect(RECT{0, 0, 8, 8}, RGB(0, 255, 0));
    memory.FillSolidRect(RECT{0, 0, 1, 8}, RGB(255, 0, 0));
    return tile;
  }
};

// (0, 0) is the first tile's red column and (8, 0) the second tile's, so both must be red.
TEST(AfxDialog, BackgroundImageIsTiledByTheDefaultErase) {
  BackgroundDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.corner, RGB(255, 0, 0));
  EXPECT_EQ(dialog.tileEdge, RGB(255, 0, 0));
}

// A control created at run time is owned: destroyed with its object.
class ChildDialog : public CDialog {
 public:
  ChildDialog() : CDialog(IDD_TEST_DIALOG) {}
  HWND created = nullptr;
  std::wstring text;
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    {
      // The CStatic lives only in this inner block; 1007 is an id no resource control uses, so
      // GetDlgItem can find only this window.
      CStatic label;
      label.Create(L"stage", WS_VISIBLE | SS_LEFT, RECT{10, 60, 120, 80}, this, 1007);
      created = label.m_hWnd;
      text = label.GetWindowTextW();
      EXPECT_EQ(GetDlgItem(1007), created);
    }
    // Ending inside OnInitDialog closes the dialog as soon as its loop starts; the label is
    // already destroyed by then.
    EndDialog(IDOK);
    return TRUE;
  }
};

TEST(AfxDialog, CreatedControlIsDestroyedWithItsObject) {
  ChildDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_NE(dialog.created, nullptr);
  EXPECT_EQ(dialog.text, L"stage");
  // The window was destroyed when the CStatic left its block, not when the dialog closed.
  EXPECT_FALSE(::IsWindow(dialog.created));
}

}  // namespace

namespace {

// The procedure OuterProc forwards to: whatever SubclassWindow installed, captured when the test
// subclasses on top of it.
WNDPROC g_beforeOuter = nullptr;
int g_outerCalls = 0;

LRESULT CALLBACK OuterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ++g_outerCalls;
  return ::CallWindowProcW(g_beforeOuter, hwnd, message, wParam, lParam);
}

// Counts WM_SETTEXT passing through the object's WindowProc before the default handling.
class TextCounter : public CWnd {
 public:
  int texts = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SETTEXT) ++texts;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST(AfxWnd, SubclassedWindowKeepsWorkingWhenItsObjectGoesFirst) {
  HWND label = ::CreateWindowExW(0, L"STATIC", L"a", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(label, nullptr);
  {
    TextCounter counter;
    ASSERT_TRUE(counter.SubclassWindow(label));
    EXPECT_EQ(CWnd::FromHandlePermanent(label), &counter);
    // Another party subclasses on top of us.
    g_beforeOuter =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OuterProc)));
    ::SetWindowTextW(label, L"b");
    // The text change passes through OuterProc, then the object's procedure, which counts it once.
    EXPECT_EQ(counter.texts, 1);
  }
  // After the object is gone no permanent mapping remains, yet OuterProc still sits above the
  // procedure the object installed.
  EXPECT_EQ(CWnd::FromHandlePermanent(label), nullptr);
  // Through OuterProc and our procedure to the static's own, which alone knows
  // WM_GETDLGCODE (the default window procedure answers 0).
  EXPECT_EQ(::SendMessageW(label, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  // At least the WM_SETTEXT and the WM_GETDLGCODE went through OuterProc.
  EXPECT_GE(g_outerCalls, 2);
  ::DestroyWindow(label);
}

TEST(AfxWnd, UnsubclassRestoresTheWindowProcedure) {
  HWND label = ::CreateWindowExW(0, L"STATIC", L"a", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(label, nullptr);
  const LONG_PTR original = ::GetWindowLongPtrW(label, GWLP_WNDPROC);
  {
    TextCounter counter;
    ASSERT_TRUE(counter.SubclassWindow(label));
    EXPECT_NE(::GetWindowLongPtrW(label, GWLP_WNDPROC), original);
    TextCounter second;
    // A window already bound to one object refuses a second SubclassWindow.
    EXPECT_FALSE(second.SubclassWindow(label));  // one object per window
  }
  // Destroying the object put the static's own procedure back, since nothing subclassed on top of
  // it here.
  EXPECT_EQ(::GetWindowLongPtrW(label, GWLP_WNDPROC), original);
  ::DestroyWindow(label);
}

}  // namespace
