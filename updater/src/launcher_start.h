// Restarting the launcher once the staged versions are in place.
#pragma once

namespace qou {

// Starts "C:\Program Files (x86)\Quelto Player\qolauncher.exe" when that file can be read; falls
// back to the command interpreter once when process creation fails. Does not wait for it.
void StartInstalledLauncher();

}  // namespace qou
