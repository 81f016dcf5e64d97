#include "common/log.h"

#include <windows.h>

#include <share.h>

#include <cstdio>
#include <string>

#include "common/data_folder.h"
#include "common/staging_paths.h"
#include "common/text_convert.h"
#include "common/unique_file.h"

namespace qo {
namespace {

LogClock g_clock = nullptr;

LocalTime ReadLocalClock() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

const char* FilePrefixOf(Program program) {
  return program == Program::Launcher ? "Launcher" : "Updater";
}

// One level only, closed to users; errors are ignored, the open that follows decides.
void CreateFolderIfMissing(const char* path) {
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) CreateProtectedFolder(FromActiveCodePage(path));
}

// Text append mode, shared with other readers and writers.
UniqueFile OpenLogFile(const std::string& name) {
  return UniqueFile(_fsopen(name.c_str(), "a+", _SH_DENYNO));
}

}  // namespace

void SetLogClock(LogClock clock) {
  g_clock = clock;
}

LocalTime CurrentLogTime() {
  return g_clock != nullptr ? g_clock() : ReadLocalClock();
}

void AppendLogLine(Program program, const char* text, bool trySecondFile) {
  // File name and prefix come from the same reading, so a line lands in the day it shows.
  const LocalTime now = CurrentLogTime();
  // A data folder owned by another account could lead the appends anywhere.
  if (!DataFolderWritable()) return;
  CreateFolderIfMissing(kDataFolder);
  CreateFolderIfMissing(kLogFolder);

  UniqueFile file = OpenLogFile(DailyLogFileName(kLogFolderWithBackslash, FilePrefixOf(program), now));
  if (!file && trySecondFile) file = OpenLogFile(DailyLogFileName(kLogFolderWithBackslash, "Launcher2", now));
  if (!file) return;

  const std::string line = AssembleLogLine(now, text != nullptr ? text : "");
  std::fwrite(line.data(), 1, line.size(), file.get());
}

void AppendLogLineV(Program program, const char* format, std::va_list args) {
  char text[kLogLineBufferSize] = {};
  std::vsnprintf(text, sizeof text, format, args);
  text[sizeof text - 1] = '\0';
  AppendLogLine(program, text);
}

void AppendLogLineF(Program program, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  AppendLogLineV(program, format, args);
  va_end(args);
}

}  // namespace qo
