// Plain rules of the daily log: file names, line prefix and the line buffer limit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qo {

// A broken-down local time as the log uses it (month 1-12, day 1-31, hour 0-23).
struct LocalTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The line (prefix plus text) is assembled in 1024 bytes including the terminating zero.
inline constexpr std::size_t kLogLineBufferSize = 1024;
// The file name is assembled in 256 bytes including the terminating zero.
inline constexpr std::size_t kLogFileNameBufferSize = 256;

// "[%4d-%02d-%02d %02d:%02d:%02d] " - note the blank after the bracket.
std::string FormatLogPrefix(const LocalTime& time);

// folderWithBackslash + filePrefix + "_%04d%02d%02d.txt", e.g. "...\Logs\" "Launcher" -> Launcher_20240917.txt.
// A name that would not fit kLogFileNameBufferSize is cut to it.
std::string DailyLogFileName(std::string_view folderWithBackslash, std::string_view filePrefix, const LocalTime& time);

// Prefix followed by the caller's text, cut so that it fits kLogLineBufferSize with its zero:
// a text longer than the room left after the prefix loses its tail (and so its line end).
std::string AssembleLogLine(const LocalTime& time, std::string_view text);

}  // namespace qo
