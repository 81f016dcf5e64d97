// The hand-over to the updater: a copy of Patchrun.exe in C:\Windows\Temp (it replaces files
// the launcher and the player run from) and its start.
#pragma once

namespace qol {

void CopyUpdaterToTemp();
void StartUpdater();

}  // namespace qol
