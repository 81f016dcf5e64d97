#pragma once
// A stand-in for the player's update staging: the version count file and version folders made
// one by one in C:\Windows\Temp, as the update client does while it downloads.
#include "scenario.h"

namespace testplayer {

void StageVersions(const Scenario& scenario);

}  // namespace testplayer
