// CSplashDialog: the shell both programs' dialogs share. A borderless window cut to its picture,
// an about box on the system menu, the icon when minimised, and a keyboard filter that lets
// Enter, Escape and Tab do nothing.
#pragma once

#include "afx/afx.h"

namespace qo {

// Resource ids of a splash program that the shell uses.
struct SplashResources {
  UINT iconId;          // the program icon, loaded by the constructor
  UINT pictureId;       // the bitmap whose size the window takes
  UINT aboutTextId;     // string of the system-menu entry
  UINT aboutCommandId;  // system command of that entry (low four bits clear)
  UINT aboutDialogId;   // dialog template of the about box
  UINT versionLabelId;  // the label that shows the installed version over the picture
};

}  // namespace qo

class CSplashDialog : public CDialogEx {
 public:
  CSplashDialog(UINT templateId, const qo::SplashResources& resources, CWnd* parent = nullptr);

 protected:
  // Corner ellipse of the window region, both ways, in pixels.
  static constexpr int kWindowCorner = 18;
  // Each message waits this long before the dialog sees it.
  static constexpr DWORD kMessagePauseMs = 10;

  // A separator and the about entry at the end of the system menu, when the entry's string loads.
  void AddAboutMenuItem();
  // m_hIcon as the big and the small window icon.
  void SetWindowIcons();
  // Sizes the window to the picture, centres it on the work area and cuts it to a rounded
  // rectangle; returns the picture (empty when it does not load, and nothing changes then).
  CBitmap ShapeWindowToPicture();

  // Minimised: the icon centred on the erased background; otherwise the dialog's painting.
  void OnPaint() override;
  // The about entry opens the about box; every other command goes to the dialog.
  void OnSysCommand(UINT id, LPARAM lParam) override;
  HCURSOR OnQueryDragIcon() override;
  // The version label is drawn in light text straight onto the picture.
  HBRUSH OnCtlColor(HDC hdc, HWND control, UINT ctlType) override;
  // Paces every message and swallows Enter. The dialog's keyboard handling never runs, so
  // Escape and Tab do nothing either.
  BOOL PreTranslateMessage(MSG* msg) override;

  HICON m_hIcon = nullptr;

 private:
  qo::SplashResources m_resources;
};
