#pragma once
// The player's windows that the launcher and the updater look for: the main window of class
// "Qt643QWindowIcon" and, once "ready", a visible window titled "Mivo Player". Both sit off
// screen so that they never cover the splash in screenshots.
#include "scenario.h"

namespace testplayer {

bool CreatePlayerWindows(const Scenario& scenario);

}  // namespace testplayer
