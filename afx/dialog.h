// CDialog: a modal dialog from a dialog resource, dispatching to virtual handlers.
#pragma once

#include <windows.h>

#include "gdi.h"
#include "wnd.h"

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  // Creates the dialog, runs its own message loop (PreTranslateMessage, then
  // dispatch) until EndDialog or WM_QUIT, destroys the window and returns the code
  // given to EndDialog; -1 when the dialog could not be created or a quit message
  // ended it (the quit message is posted again for the outer loop).
  INT_PTR DoModal();
  void EndDialog(INT_PTR result);

  // Background drawn by the default erase of the dialog; the dialog deletes the
  // bitmap when `autoDestroy` is set.
  void SetBackgroundImage(HBITMAP bitmap, BackgroundLayout layout = BackgroundLayout::Tile, BOOL autoDestroy = TRUE);

  // Handlers. Each default does the platform's default dialog processing.
  // Base OnInitDialog calls DoDataExchange and returns TRUE (focus left to the system).
  virtual BOOL OnInitDialog();
  // Binds the dialog's controls to their objects (SubclassDlgItem / Attach).
  virtual void DoDataExchange();
  void OnPaint() override;
  BOOL OnEraseBkgnd(HDC hdc) override;
  virtual void OnTimer(UINT_PTR id);
  virtual void OnClose();
  virtual void OnLButtonDown(UINT flags, POINT point);
  // Returns the brush for the control; the base returns the system's default.
  virtual HBRUSH OnCtlColor(HDC hdc, HWND control, UINT ctlType);
  virtual void OnSysCommand(UINT id, LPARAM lParam);
  virtual HCURSOR OnQueryDragIcon();
  virtual void OnOK();
  virtual void OnCancel();
  // Default: the dialog keyboard interface (IsDialogMessage). A dialog that
  // overrides it without calling the base turns Tab/Enter/Escape handling off.
  BOOL PreTranslateMessage(MSG* msg) override;
  // Any other message (the programs' own WM_APP messages); TRUE when handled, with its result.
  virtual BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 protected:
  LRESULT Default() override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  bool RunModalLoop();
  void DrawBackground(HDC hdc);

  bool m_bModalRunning = false;
  INT_PTR m_nModalResult = -1;
  bool m_bDefaultWanted = false;
  HBITMAP m_hBackground = nullptr;
  bool m_bOwnsBackground = false;
};

// The dialogs of the programs are described as extended dialogs; ours is one class.
using CDialogEx = CDialog;
