// The update decision on the connect timer: connect, ask the player whether an update is due,
// ask the user, then either hand over to the updater or wait for the player's window and end.
#pragma once

#include <string>

#include "launch_log.h"
#include "link_session.h"
#include "splash_view.h"

namespace qol {

inline constexpr int kPlayerWaitTickLimit = 600;

// What the decision needs from the process around it.
class DecisionHost {
 public:
  virtual ~DecisionHost() = default;
  // The installed version, "0.0.0.0" when none is recorded.
  virtual std::string InstalledVersion() = 0;
  // Starts the update progress worker, which switches the window to its update look.
  virtual void StartUpdateProgress() = 0;
  // Moves version folders left by earlier runs aside.
  virtual void BackUpStagedVersions() = 0;
  // Records that the staged versions were handed to the updater (resumable until it finishes).
  virtual void MarkHandedOver() = 0;
  // Kills the player, copies and starts the updater, ends the launcher's process.
  virtual void HandOver() = 0;
};

class UpdateDecision {
 public:
  UpdateDecision(LinkSession& link, SplashView& view, DecisionHost& host, LaunchLog& log, std::wstring supportEmail);

  // The connect timer's one tick.
  void Run();
  // A tick of the player wait: ends the run once the player's window is there or the wait is over.
  void OnPlayerWaitTick();

 private:
  void AskAboutUpdate();
  void RunUpdatePath();
  void StartPlayerWait();

  LinkSession& m_link;
  SplashView& m_view;
  DecisionHost& m_host;
  LaunchLog& m_log;
  std::wstring m_supportEmail;
  int m_nPlayerWaitTicks = 0;  // never reset: the wait is counted once per run
};

}  // namespace qol
