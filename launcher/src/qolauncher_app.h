// The launcher application: one instance at a time, the splash dialog, then the end.
#pragma once

#include "afx/afx.h"
#include "common/process/single_instance.h"

class CqolauncherApp : public CWinApp {
 public:
  BOOL InitInstance() override;

 private:
  qo::SingleInstance m_instance;
};
