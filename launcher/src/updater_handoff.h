// The hand-over to the updater: a copy of Patchrun.exe in C:\Windows\Temp (it replaces files
// the launcher and the player run from), its start, and the order around them.
#pragma once

#include <functional>

#include "common/process/publisher_check.h"

namespace qol {

// Both check the copy's signer against the launcher's own (PublisherPin::OfThisProgram), or
// against `pin`: a copy from another publisher is replaced, and never started.
void CopyUpdaterToTemp();
void CopyUpdaterToTemp(const qo::PublisherPin& pin);
// True when an updater process was started (directly or through the command interpreter).
bool StartUpdater();
bool StartUpdater(const qo::PublisherPin& pin);

// The steps of the hand-over, so that tests can run the order with the real steps in between.
struct HandOverSteps {
  std::function<void()> killPlayer;  // PID files first, then by image path
  std::function<void()> copyUpdater;
  std::function<bool()> startUpdater;
  std::function<void()> endLauncher;  // exit code 9
};

// The launcher's own steps.
HandOverSteps LauncherHandOverSteps();

// What the launcher does when no updater could be started.
enum class WithoutUpdater {
  End,   // after a download: the launcher ends all the same
  GoOn,  // a resume: the caller goes on and starts the player
};

// Kill the player, copy the updater, kill the player again, start the updater, end. The second
// kill catches a player that came back during the copy: it would hold files the updater replaces.
// Returns (false) only when no updater started and `without` is GoOn.
bool RunHandOver(const HandOverSteps& steps, WithoutUpdater without = WithoutUpdater::End);

}  // namespace qol
