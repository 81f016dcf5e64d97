/*
 * Builds today's log file name from the local date, reads that file whole, and splits log bytes
 * into lines without their time prefix so tests can compare texts. TodayLogPath feeds
 * ReadTodayLog; LogTexts works on any bytes a caller passes.
 */
#include "logs.h"

#include <windows.h>

#include <cstdio>

#include "common/paths/staging_paths.h"
#include "files.h"

namespace qotest {

std::string TodayLogPath(const std::string& prefix) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char date[16];
  // Fields are zero-padded, so 7 September 2024 gives "20240907".
  snprintf(date, sizeof date, "%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
  return qo::kLogFolderWithBackslash + prefix + "_" + date + ".txt";
}

std::optional<std::string> ReadTodayLog(const std::string& prefix) {
  return ReadWholeFile(TodayLogPath(prefix));
}

std::vector<std::string> LogTexts(const std::string& logBytes) {
  // "[YYYY-MM-DD HH:MM:SS] " is 22 characters.
  constexpr size_t kPrefixLength = 22;
  std::vector<std::string> texts;
  size_t start = 0;
  while (start < logBytes.size()) {
    size_t end = logBytes.find('\n', start);
    if (end == std::string::npos) end = logBytes.size();
    std::string line = logBytes.substr(start, end - start);
    // Every trailing CR is removed, so a CR CR LF ending leaves only the text.
    while (!line.empty() && line.back() == '\r')
      line.pop_back();
    // The prefix is cut only when '[' is at index 0 and ']' at index 20; any other line is kept
    // whole, and an empty line stays as an empty entry.
    if (line.size() >= kPrefixLength && line[0] == '[' && line[kPrefixLength - 2] == ']') {
      line.erase(0, kPrefixLength);
    }
    texts.push_back(line);
    // A final LF moves start to the end of the bytes, so the loop stops without adding an empty
    // last entry.
    start = end + 1;
  }
  return texts;
}

}  // namespace qotest
