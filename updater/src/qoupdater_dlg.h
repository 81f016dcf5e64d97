// The updater's one dialog: start-up, the progress and apply timers that drive the staged-update
// apply (qou::StagedApply), and the progress bar that shows it.
#pragma once

#include <windows.h>

#include "afx/afx.h"
#include "common/window/gradient_progress.h"
#include "common/window/splash_dialog.h"
#include "updater/src/apply_progress.h"
#include "updater/src/staged_apply.h"

class CqoupdaterDlg : public CSplashDialog, private qou::ApplyProgress {
 public:
  static constexpr UINT_PTR kProgressTimerId = 1224;
  static constexpr UINT kProgressTimerMs = 200;
  static constexpr UINT_PTR kApplyTimerId = 1225;
  static constexpr UINT kApplyTimerMs = 800;

  CqoupdaterDlg();

 protected:
  // Binds the progress bar (1003) and the version label (1006); run by the base OnInitDialog.
  void DoDataExchange() override;
  BOOL OnInitDialog() override;
  void OnTimer(UINT_PTR id) override;
  void OnClose() override;

 private:
  void ShapeWindowAndShowPicture();
  void RefuseWhilePlayerWindowShows();
  void SetUpProgressBar();
  void CheckOwnPath();
  void ShowInstalledVersion();
  void OnProgressTick();
  void OnApplyTimer();
  int ProgressUpperBound() const;

  // The apply's files, counted down behind the progress bar.
  int Total() const override { return ProgressUpperBound(); }
  int Remaining() const override { return m_nRemainingFiles; }
  void FilesHandled(int count) override { m_nRemainingFiles -= count; }

  CGradientProgressCtrl m_progress;
  CStatic m_versionLabel;
  int m_nTotalFiles = 0;
  int m_nRemainingFiles = 0;
  UINT_PTR m_nProgressTimer = 0;
  UINT_PTR m_nApplyTimer = 0;
  bool m_bApplied = false;
  qou::StagedApply m_apply{*this};
};
