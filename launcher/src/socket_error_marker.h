// "fail" appended to C:\Windows\Temp\mz_sock_error.txt: the watchdog gave up, or the user
// clicked while the player link was never connected.
#pragma once

namespace qol {

void AppendSocketErrorMarker();

}  // namespace qol
