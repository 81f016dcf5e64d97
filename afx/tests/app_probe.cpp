// A program built on CWinApp and the afx entry point. Exit codes: 23 when
// InitInstance saw its application, instance and a working modal dialog and
// returned FALSE; with --run, 31 from the quit message that ends Run's loop;
// 1 when something was wrong.
#include <cwchar>

#include "afx/afx.h"
#include "test_ids.h"

namespace {

class ClosingDialog : public CDialog {
 public:
  ClosingDialog() : CDialog(IDD_TEST_DIALOG) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetTimer(1, 10);
    return TRUE;
  }
  void OnTimer(UINT_PTR) override {
    KillTimer(1);
    EndDialog(IDOK);
  }
};

class ProbeApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    m_bSound =
        AfxGetApp() == this && m_hInstance == ::GetModuleHandleW(nullptr) && AfxGetInstanceHandle() == m_hInstance;
    if (std::wcsstr(::GetCommandLineW(), L"--run")) {
      ::PostQuitMessage(31);
      return m_bSound;
    }
    ClosingDialog dialog;
    m_pMainWnd = &dialog;
    m_bSound = m_bSound && AfxGetMainWnd() == &dialog && dialog.DoModal() == IDOK;
    m_pMainWnd = nullptr;
    return FALSE;
  }
  int ExitInstance() override {
    if (!m_bSound) return 1;
    return m_nExitCode == 31 ? 31 : 23;
  }

 private:
  bool m_bSound = false;
};

ProbeApp theApp;

}  // namespace
