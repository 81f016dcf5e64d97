// The splash dialog: the window, its painting and its message handlers, and the adapter that gives
// the flows (launcher/flow: the start-up, the player link, the update decision) their window,
// socket and threads. What happens when is decided in the flows; the worker threads reach the
// window only through posted messages.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "afx/afx.h"
#include "animated_progress.h"
#include "common/window/splash_dialog.h"
#include "common/base/win_handle.h"
#include "launcher_log.h"
#include "launcher_start.h"
#include "link_session.h"
#include "player_lineage.h"
#include "player_link.h"
#include "resume_host.h"
#include "splash_view.h"
#include "transparent_static.h"
#include "update_decision.h"
#include "update_resume.h"

class CqolauncherDlg : public CSplashDialog,
                       private qol::PlayerLink,
                       private qol::LinkHost,
                       private qol::SplashView,
                       private qol::DecisionHost,
                       private qol::StartHost {
 public:
  explicit CqolauncherDlg(CWnd* parent = nullptr);
  // Stops the worker threads (they post to the dialog) before the dialog goes away.
  ~CqolauncherDlg() override;

  // The last step of a run without update: leaves the player running and ends the process.
  [[noreturn]] void EndLauncher() override;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange() override;
  void OnPaint() override;
  void OnTimer(UINT_PTR id) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnClose() override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  // The start-up's window and process (qolauncher_dlg.cpp)
  bool PrepareDataFolder() override;
  void WriteDataFolderNotes() override;
  void AddShellItems() override;
  void StopLeftoverPlayer() override;
  void ShapeWindow() override;
  bool IsPlayerWindowVisible(const wchar_t* title) override;
  void PostQuit() override;
  qol::PlayerProcessResult FindLeftoverPlayer() override;
  void WriteDebugOutput(const char* text) override;
  void SetUpProgress() override;
  void StartPlayer() override;
  void StartConnectTimer() override;
  void SetUpLabels() override;
  std::optional<unsigned long> WriteOwnPid() override;
  std::wstring VersionTextForLabel();

  // The link's socket and its host (dialog_link.cpp)
  bool Create() override;
  bool Connect() override;
  qol::PeerCheck CheckPeer() override;
  void Drop() override;
  bool IsOpen() const override;
  int Send(std::string_view bytes) override;
  int Receive(char* buffer, int capacity) override;
  void ShowNotice(const std::wstring& text) override;
  void RequestClose() override;
  bool ServeWindowFor(unsigned ms) override;
  bool IsClosing() const override;
  void StartWatchdog() override;
  void RemoveSocketErrorMarker() override;
  void AppendSocketErrorMarker() override;
  void ShowNoticeFromWorker(const std::wstring& text) override;
  void RequestCloseFromWorker() override;
  static UINT __cdecl SocketMonitorThread(LPVOID param);
  void RunSocketMonitor();

  // The decision's window and process (qolauncher_dlg.cpp)
  void ShowStage(const wchar_t* text) override;
  void SetPosition(int position) override;
  bool AskYesNo(const char* question) override;
  void StopConnectTimer() override;
  void StartPlayerWait() override;
  bool BringReadyPlayerForward() override;
  void EndRun() override;
  std::string InstalledVersion() override;
  void StartUpdateProgress() override;
  void BackUpStagedVersions() override;
  void MarkHandedOver() override;
  void HandOver() override;
  void KillDialogTimers();

  // The update screen (qolauncher_dlg.cpp)
  static UINT __cdecl UpdateProgressThread(LPVOID param);
  void RunUpdateProgress();
  void ShowUpdateLook();
  bool WaitForUpdateLook();

  // Worker threads (qolauncher_dlg.cpp)
  bool StartWorker(AFX_THREADPROC proc, std::unique_ptr<CWinThread>& thread);
  // Sleeps up to ms, waking at once when the workers are told to stop; false then.
  bool WorkerPause(DWORD ms) const;
  bool WorkersStopped() const { return !WorkerPause(0); }

  CAnimatedProgressCtrl m_progress;
  UINT_PTR m_nPlayerWaitTimer = 0;
  UINT_PTR m_nConnectTimer = 0;
  CSocket m_socket;
  // The player this run started, held open for the whole run so that its id stays its own: only
  // it and the processes it starts may answer on the link.
  qo::UniqueHandle m_playerProcess;
  std::optional<qol::StartedProcess> m_startedPlayer;
  // Read by the link's connect wait; set when the window starts closing.
  std::atomic<int> m_bClosing{0};
  // Manual-reset events, so that the workers wait on them instead of polling.
  qo::UniqueHandle m_stopWorkers{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  qo::UniqueHandle m_updateLookShown{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  // The same two signals as flags, for when an event could not be created.
  std::atomic<bool> m_bWorkersStopped{false};
  std::atomic<bool> m_bUpdateLookShown{false};
  // Folders of an unfinished update that the back-up kept: not part of this run's progress.
  std::atomic<int> m_keptVersionFolders{0};
  qol::LauncherLog m_log;
  // The link's flags (m_bConnected, m_bRequestPending, ...) live in the session.
  qol::LinkSession m_link;
  qol::UpdateDecision m_decision;
  qol::SystemResumeHost m_resumeHost;
  qol::UpdateResume m_resume;
  qol::LauncherStart m_start;
  std::unique_ptr<CWinThread> m_monitorThread;
  std::unique_ptr<CWinThread> m_progressThread;
  CTransparentStatic m_versionLabel;
  CTransparentStatic m_stageLabel;
  CFont m_stageFont;
  CFont m_versionFont;
  CStatic m_loadingPicture;
  CStatic m_updatingPicture;
};
