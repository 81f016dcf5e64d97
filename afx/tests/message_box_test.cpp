// The application message box: caption, icon by button set, owner.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "afx/afx.h"
#include "test_ids.h"

namespace {

// Seen of a message box found by its caption.
struct BoxSeen {
  HWND box = nullptr;
  HWND owner = nullptr;
  HICON icon = nullptr;
  bool hasYes = false;
  bool hasOk = false;
};

// The box of this process with the caption: tests of other programs named like
// this one may show theirs at the same time.
HWND FindOwnBox(const wchar_t* caption) {
  for (HWND box = ::FindWindowExW(nullptr, nullptr, L"#32770", caption); box;
       box = ::FindWindowExW(nullptr, box, L"#32770", caption)) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(box, &pid);
    if (pid == ::GetCurrentProcessId()) return box;
  }
  return nullptr;
}

// Waits for a message box with `caption` from another thread, records it and
// clicks `button`.
std::thread ClickBox(const wchar_t* caption, int button, BoxSeen& seen) {
  return std::thread([caption, button, &seen] {
    for (int i = 0; i < 500 && !seen.box; ++i) {
      seen.box = FindOwnBox(caption);
      if (!seen.box) ::Sleep(10);
    }
    if (!seen.box) return;
    seen.owner = ::GetWindow(seen.box, GW_OWNER);
    // The icon is the one static control that holds an icon.
    for (HWND child = ::GetWindow(seen.box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      HICON icon = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
      if (icon) seen.icon = icon;
    }
    seen.hasYes = ::GetDlgItem(seen.box, IDYES) != nullptr;
    seen.hasOk = ::GetDlgItem(seen.box, IDOK) != nullptr;
    ::SendMessageW(::GetDlgItem(seen.box, button), BM_CLICK, 0, 0);
  });
}

TEST(AfxMessageBox, CaptionIsTheProgramNameWithoutExtension) {
  EXPECT_EQ(AfxGetAppName(), L"afx_test");
}

TEST(AfxMessageBox, IconFollowsTheButtonSet) {
  struct Case {
    UINT type, style;
  } cases[] = {
      {MB_OK, MB_OK | MB_ICONEXCLAMATION},
      {MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
      {MB_YESNO, MB_YESNO | MB_ICONQUESTION},
      {MB_YESNOCANCEL, MB_YESNOCANCEL | MB_ICONQUESTION},
      {MB_YESNO | MB_ICONSTOP, MB_YESNO | MB_ICONSTOP},  // an explicit icon stays
      {MB_RETRYCANCEL, MB_RETRYCANCEL},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AfxMessageBoxStyle(c.type), c.style) << c.type;
}

TEST(AfxMessageBox, OkBoxShowsTheExclamationIcon) {
  BoxSeen seen;
  std::thread clicker = ClickBox(L"afx_test", IDOK, seen);
  EXPECT_EQ(AfxMessageBox(L"Quelto Player already running"), IDOK);
  clicker.join();
  ASSERT_NE(seen.box, nullptr);
  EXPECT_TRUE(seen.hasOk);
  EXPECT_FALSE(seen.hasYes);
  EXPECT_EQ(seen.icon, ::LoadIconW(nullptr, IDI_EXCLAMATION));
  EXPECT_EQ(seen.owner, nullptr);  // no main window
}

TEST(AfxMessageBox, YesNoBoxShowsTheQuestionIconAndReturnsTheClick) {
  BoxSeen seen;
  std::thread clicker = ClickBox(L"afx_test", IDNO, seen);
  EXPECT_EQ(AfxMessageBox(L"Do you want to update?", MB_YESNO), IDNO);
  clicker.join();
  ASSERT_NE(seen.box, nullptr);
  EXPECT_TRUE(seen.hasYes);
  EXPECT_EQ(seen.icon, ::LoadIconW(nullptr, IDI_QUESTION));
}

// The box of a program's main dialog is owned by that dialog.
class BoxDialog : public CDialog {
 public:
  BoxDialog() : CDialog(IDD_TEST_DIALOG) {}
  BoxSeen seen;
  int answer = 0;
  HWND hwnd = nullptr;
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    hwnd = m_hWnd;
    std::thread clicker = ClickBox(L"afx_test", IDOK, seen);
    answer = AfxMessageBox(L"Current path error");
    clicker.join();
    EndDialog(IDOK);
    return TRUE;
  }
};

class TestApp : public CWinApp {};

TEST(AfxMessageBox, OwnerIsTheMainWindow) {
  TestApp app;
  ASSERT_EQ(AfxGetApp(), &app);
  BoxDialog dialog;
  app.m_pMainWnd = &dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  app.m_pMainWnd = nullptr;
  EXPECT_EQ(dialog.answer, IDOK);
  ASSERT_NE(dialog.seen.box, nullptr);
  EXPECT_NE(dialog.hwnd, nullptr);
  EXPECT_EQ(dialog.seen.owner, dialog.hwnd);
}

}  // namespace
