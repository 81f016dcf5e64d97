// The about box opened from the system menu.
#pragma once

#include "afx/afx.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();
};
