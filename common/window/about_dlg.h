// The about box of the splash programs' system menu; no behaviour beyond the dialog's own.
#pragma once

#include "afx/afx.h"

class CAboutDlg : public CDialogEx {
 public:
  explicit CAboutDlg(UINT templateId) : CDialogEx(templateId) {}
};
