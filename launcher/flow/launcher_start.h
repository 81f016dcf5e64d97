// The launcher's start-up, run once from the dialog's OnInitDialog: folders, banner, a player left
// from before, an unfinished update, then the loading screen and the player.
#pragma once

#include <optional>
#include <string>

#include "launch_log.h"
#include "leftover_player.h"
#include "update_resume.h"

namespace qol {

// What the start-up needs from the window and the process around it. All calls come from the
// dialog thread.
class StartHost {
 public:
  virtual ~StartHost() = default;
  // Makes the data folder the programs' own; false when a stranger's entry could not be moved
  // aside (the player is then not started).
  virtual bool PrepareDataFolder() = 0;
  // The installed version, "0.0.0.0" when none is recorded.
  virtual std::string InstalledVersion() = 0;
  // Logs what guarding the data folder moved aside, took back or closed.
  virtual void WriteDataFolderNotes() = 0;
  // The system menu's about item and the window's icons.
  virtual void AddShellItems() = 0;
  // Kills the recorded player and every process of the player's name.
  virtual void StopLeftoverPlayer() = 0;
  // No caption, the title, the picture's shape and background.
  virtual void ShapeWindow() = 0;
  virtual bool IsPlayerWindowVisible(const wchar_t* title) = 0;
  // A message box with an OK button.
  virtual void ShowNotice(const std::wstring& text) = 0;
  // Posts the quit to the dialog's loop.
  virtual void PostQuit() = 0;
  // WM_CLOSE to the dialog, from the dialog thread.
  virtual void RequestClose() = 0;
  // The processes of the player's name that survived the kill (player_presence.h).
  virtual PlayerProcessResult FindLeftoverPlayer() = 0;
  // A line for the debug output, where nothing of the log can go.
  virtual void WriteDebugOutput(const char* text) = 0;
  // Leaves a running player be and ends the launcher's process.
  virtual void EndLauncher() = 0;
  // The loading bar, animated.
  virtual void SetUpProgress() = 0;
  // Starts the player beside the launcher.
  virtual void StartPlayer() = 0;
  // Arms the connect timer; its tick runs the update decision.
  virtual void StartConnectTimer() = 0;
  // The loading picture, the version and stage labels.
  virtual void SetUpLabels() = 0;
  virtual void ShowStage(const wchar_t* text) = 0;
  // Writes the launcher's PID file; its PID, nothing when the process could not be opened.
  virtual std::optional<unsigned long> WriteOwnPid() = 0;
};

class LauncherStart {
 public:
  LauncherStart(StartHost& host, UpdateResume& resume, LaunchLog& log);

  // OnInitDialog's result: false when the start ended here (the window is closing or the process
  // ends), true when the connect timer runs.
  bool Run();

 private:
  bool EndIfPlayerStillRunning();

  StartHost& m_host;
  UpdateResume& m_resume;
  LaunchLog& m_log;
};

}  // namespace qol
