#pragma once
// What the test player saw and did, one line per event, in "testplayer.log" beside the executable,
// so that tests can check which requests reached the player.
#include <string>

namespace testplayer {

void SetEventLogPath(const std::wstring& path);
void LogEvent(const std::string& text);

}  // namespace testplayer
