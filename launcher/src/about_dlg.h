// The about box of the system menu (dialog 100); no behaviour of its own.
#pragma once

#include "../res/resource.h"
#include "afx/afx.h"

class CAboutDlg : public CDialogEx {
 public:
  CAboutDlg() : CDialogEx(IDD_ABOUTBOX) {}
};
