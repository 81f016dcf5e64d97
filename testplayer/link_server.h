#pragma once
// The player's end of the launcher link: 127.0.0.1:8124, one request word per receive,
// answered as the scenario says.
#include "scenario.h"

namespace testplayer {

// Runs on its own thread until the process ends.
void RunLinkServer(const Scenario& scenario);

}  // namespace testplayer
