/*
 * Appends one line per event, "process-id tick-count text", to the file set by SetEventLogPath. It
 * opens and closes the file for each line under a lock. An empty path turns logging off.
 */
#include "event_log.h"

#include <windows.h>

#include <cstdio>
#include <mutex>

namespace testplayer {

namespace {
std::wstring g_path;
std::mutex g_lock;
}  // namespace

void SetEventLogPath(const std::wstring& path) {
  g_path = path;
}

void LogEvent(const std::string& text) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_path.empty()) return;
  FILE* f = _wfopen(g_path.c_str(), L"ab");
  if (!f) return;
  std::fprintf(f, "%lu %lu %s\n", GetCurrentProcessId(), GetTickCount(), text.c_str());
  std::fclose(f);
}

}  // namespace testplayer
