// The updater's application object: single instance, then the dialog.
#pragma once

#include "afx/afx.h"

class CqoupdaterApp : public CWinApp {
 public:
  BOOL InitInstance() override;
};
