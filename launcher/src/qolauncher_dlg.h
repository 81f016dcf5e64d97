// The splash dialog: start-up, the player link, the update decision and the hand-over.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "afx/afx.h"
#include "animated_progress.h"
#include "common/splash_dialog.h"
#include "transparent_static.h"

class CqolauncherDlg : public CSplashDialog {
 public:
  explicit CqolauncherDlg(CWnd* parent = nullptr);
  // Stops the worker threads (they read the dialog) before the dialog goes away.
  ~CqolauncherDlg() override;

  // The last step of a run without update: leaves the player running and ends the process.
  void EndLauncher();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange() override;
  void OnPaint() override;
  void OnTimer(UINT_PTR id) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnClose() override;

 private:
  // Start-up (dialog_init.cpp)
  bool EndIfPlayerStillRunning();
  void SetUpProgress();
  void StartPlayer();
  std::wstring VersionTextForLabel();
  void SetUpLabels(const std::wstring& versionText);
  void WriteOwnPid();

  // An update the updater left unfinished (update_resume.cpp): true when handed over again.
  bool ResumeUnfinishedUpdate();

  // Player link (player_link.cpp)
  bool ConnectToPlayer();
  bool WaitServingMessages(DWORD ms);
  std::wstring SendRequest(const char* word);
  static UINT __cdecl SocketMonitorThread(LPVOID param);
  void RunSocketMonitor();

  // Update decision (update_flow.cpp)
  void RunDecision();
  void AskAboutUpdate();
  void RunUpdatePath();
  void HandOverToUpdater();
  void StartPlayerWait();
  void OnPlayerWaitTick();
  void SetStageText(const wchar_t* text);
  void KillDialogTimers();
  static UINT __cdecl UpdateProgressThread(LPVOID param);
  void RunUpdateProgress();
  bool StartWorker(AFX_THREADPROC proc, std::unique_ptr<CWinThread>& thread);
  // Sleeps up to ms, waking early once the workers are told to stop; false then.
  bool WorkerPause(DWORD ms) const;

  CAnimatedProgressCtrl m_progress;
  UINT_PTR m_nPlayerWaitTimer = 0;
  UINT_PTR m_nConnectTimer = 0;
  CSocket m_socket;
  // Shared with the worker threads; plain flags in spirit, atomics so the sharing is defined.
  std::atomic<int> m_bMonitorStarted{0};
  std::atomic<int> m_bRequestPending{0};
  std::atomic<int> m_bConnected{0};
  std::atomic<unsigned> m_nPendingSeconds{0};
  std::atomic<int> m_bClosing{0};
  std::atomic<int> m_bStopWorkers{0};
  std::unique_ptr<CWinThread> m_monitorThread;
  std::unique_ptr<CWinThread> m_progressThread;
  CTransparentStatic m_versionLabel;
  CTransparentStatic m_stageLabel;
  CFont m_stageFont;
  CFont m_versionFont;
  CStatic m_loadingPicture;
  CStatic m_updatingPicture;
};
