/*
 * Builds the strings of the daily log: the bracketed time prefix, the day's file name and the
 * whole line. Each is cut to the fixed buffer sizes.
 */
#include "common/log/log_format.h"

#include <cstdio>

namespace qo {

std::string FormatLogPrefix(const LocalTime& time) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "[%4d-%02d-%02d %02d:%02d:%02d] ", time.year, time.month, time.day, time.hour,
                time.minute, time.second);
  return buffer;
}

std::string DailyLogFileName(std::string_view folderWithBackslash, std::string_view filePrefix, const LocalTime& time) {
  char date[64];
  std::snprintf(date, sizeof date, "_%04d%02d%02d.txt", time.year, time.month, time.day);
  std::string name;
  name.reserve(kLogFileNameBufferSize);
  name.append(folderWithBackslash).append(filePrefix).append(date);
  // Keeps at most 255 characters, leaving room for the zero.
  if (name.size() > kLogFileNameBufferSize - 1) name.resize(kLogFileNameBufferSize - 1);
  return name;
}

std::string AssembleLogLine(const LocalTime& time, std::string_view text) {
  std::string line = FormatLogPrefix(time);
  const std::size_t room = kLogLineBufferSize - 1;
  // With four-digit years the prefix is 22 characters, which leaves 1001 of the 1023 for the text.
  if (line.size() >= room) {
    line.resize(room);
    return line;
  }
  const std::size_t textRoom = room - line.size();
  line.append(text.substr(0, textRoom));
  return line;
}

}  // namespace qo
