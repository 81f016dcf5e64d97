// The programs' daily log files in C:\ProgramData\Quelto Player\Logs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qotest {

// Today's (local date) file of a prefix: "Launcher", "Launcher2" or "Updater",
// e.g. C:\ProgramData\Quelto Player\Logs\Launcher_20240917.txt.
std::string TodayLogPath(const std::string& prefix);

// Its bytes as on disk (lines end in CR CR LF); nullopt when there is no file.
std::optional<std::string> ReadTodayLog(const std::string& prefix);

// The log's lines, one entry per LF-ended line, without time prefix and line ends, for texts that tests
// compare: "[2024-09-17 08:05:03] Text\r\r\n" gives "Text".
std::vector<std::string> LogTexts(const std::string& logBytes);

}  // namespace qotest
