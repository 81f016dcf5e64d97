#include "launcher_start.h"

#include "common/base/player_interface.h"
#include "common/text/narrow_text.h"

namespace qol {

LauncherStart::LauncherStart(StartHost& host, UpdateResume& resume, LaunchLog& log)
    : m_host(host), m_resume(resume), m_log(log) {}

bool LauncherStart::Run() {
  const bool dataFolderOurs = m_host.PrepareDataFolder();
  m_log.Write("========== Start QueltoLauncher ===============\r\n");
  m_log.Write(FormatLogText("========== %s ===============\r\n", m_host.InstalledVersion().c_str()));
  m_host.WriteDataFolderNotes();
  m_host.AddShellItems();
  m_host.StopLeftoverPlayer();
  m_host.ShapeWindow();

  for (const wchar_t* title : {qo::kPlayerWindowTitle, qo::kPlayerWindowTitleAlt}) {
    if (m_host.IsPlayerWindowVisible(title)) {
      m_host.ShowNotice(L"Quelto Player already running");
      m_host.PostQuit();
    }
  }
  if (EndIfPlayerStillRunning()) return false;
  if (m_resume.Run()) return false;

  if (!dataFolderOurs) {
    // Nothing of the log reaches a refused folder; the line goes to the debug output.
    m_host.WriteDebugOutput("Data folder not safe, the player is not started\r\n");
    m_host.EndLauncher();
    return false;
  }
  m_host.SetUpProgress();
  m_host.StartPlayer();
  m_host.StartConnectTimer();
  m_host.SetUpLabels();
  m_host.ShowStage(L"(1/4) Connecting to player...");
  if (const std::optional<unsigned long> pid = m_host.WriteOwnPid()) {
    m_log.Write(FormatLogText(" Write My PID(%d) ...\r\n", static_cast<int>(*pid)));
  }
  return true;
}

// A player that survived the kill at the start: tell the user and close (OnClose kills it again).
bool LauncherStart::EndIfPlayerStillRunning() {
  const PlayerProcessResult found = m_host.FindLeftoverPlayer();
  // Anyone may run a program under the player's name that the kill cannot end; only the installed
  // player with its window stops the start.
  for (const ForeignPlayerProcess& process : found.foreign) {
    m_log.Write(FormatLogText("Process(%s:%d) is not the installed player, start goes on: %s\r\n", qo::kPlayerExeName,
                              static_cast<int>(process.processId),
                              qo::NarrowInCLocale(process.imagePath, qo::kImagePathNarrowBufferSize - 1).c_str()));
  }
  switch (found.check) {
    case PlayerProcessCheck::Found:
      m_log.Write("MivoPlayer.exe is alive!! \r\n");
      m_host.ShowNotice(L"Quelto Player already running.\r\n     -- after 20~30 seconds, try again!!");
      m_host.PostQuit();
      m_host.RequestClose();
      return true;
    case PlayerProcessCheck::SnapshotFailed:
      m_log.Write(FormatLogText("Process SnapShot Query failed (code:%d) \r\n", static_cast<int>(found.errorCode)));
      return false;
    case PlayerProcessCheck::EnumerationFailed:
      m_log.Write(FormatLogText("Process Query failed (code:%d) \r\n", static_cast<int>(found.errorCode)));
      return false;
    default:
      return false;
  }
}

}  // namespace qol
