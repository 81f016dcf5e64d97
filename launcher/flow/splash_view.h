// The splash window as the update decision sees it: stage texts, the bar, the question and the
// notices, the player wait and the end of the run. All calls come from the dialog thread.
#pragma once

#include <string>

namespace qol {

class SplashView {
 public:
  virtual ~SplashView() = default;
  // Sets the stage label's text and shows it at once.
  virtual void ShowStage(const wchar_t* text) = 0;
  virtual void SetPosition(int position) = 0;
  // A Yes/No box; the question is narrow text of the thread's code page. True for Yes.
  virtual bool AskYesNo(const char* question) = 0;
  // A message box with an OK button.
  virtual void ShowNotice(const std::wstring& text) = 0;
  virtual bool IsClosing() const = 0;
  // The decision runs once: its timer goes.
  virtual void StopConnectTimer() = 0;
  // Arms the player wait's timer; each tick comes back to UpdateDecision::OnPlayerWaitTick.
  virtual void StartPlayerWait() = 0;
  // The player's ready window, brought to the front when it is there and visible.
  virtual bool BringReadyPlayerForward() = 0;
  // Ends a run without update: the player keeps running, the launcher's process ends.
  virtual void EndRun() = 0;
};

}  // namespace qol
