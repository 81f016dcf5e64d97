// The hand-over to the updater: a copy of Patchrun.exe in C:\Windows\Temp (it replaces files
// the launcher and the player run from), its start, and the order around them.
#pragma once

#include <functional>

namespace qol {

void CopyUpdaterToTemp();
void StartUpdater();

// The steps of the hand-over, so that tests can run the order with the real steps in between.
struct HandOverSteps {
  std::function<void()> killPlayer;  // PID files first, then by image path
  std::function<void()> copyUpdater;
  std::function<void()> startUpdater;
  std::function<void()> endLauncher;  // exit code 9
};

// The launcher's own steps.
HandOverSteps LauncherHandOverSteps();

// Kill the player, copy the updater, kill the player again, start the updater, end. The second
// kill catches a player that came back during the copy: it would hold files the updater replaces.
void RunHandOver(const HandOverSteps& steps);

}  // namespace qol
