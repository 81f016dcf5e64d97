// The launcher application: one instance at a time, the splash dialog, then the end.
#pragma once

#include "afx/afx.h"
#include "common/win_handle.h"

class CqolauncherApp : public CWinApp {
 public:
  BOOL InitInstance() override;

 private:
  // Held open for the life of the process; its existence is the single-instance rule.
  qo::UniqueHandle m_instanceMutex;
};
