#include "common/log/log.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "common/files/data_folder.h"
#include "common/paths/staging_paths.h"
#include "common/text/text_convert.h"
#include "common/base/unique_file.h"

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

// A plain file of its own, never a link or a second name of another file: what the name leads to
// is written as administrator.
bool IsPlainFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(file, &info) &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
         info.nNumberOfLinks == 1;
}

// Text append mode, shared with other readers and writers; a link at the name is opened as
// itself and refused.
UniqueFile OpenLogFile(const std::string& name) {
  HANDLE file = CreateFileA(name.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return UniqueFile(nullptr);
  if (!IsPlainFile(file)) {
    CloseHandle(file);
    return UniqueFile(nullptr);
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_TEXT);
  if (descriptor == -1) {
    CloseHandle(file);
    return UniqueFile(nullptr);
  }
  FILE* stream = _fdopen(descriptor, "a");
  if (stream == nullptr) _close(descriptor);  // closes the handle too
  return UniqueFile(stream);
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
  // Guarded once per process (data_folder.h): a folder a stranger prepared could lead the appends
  // anywhere.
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

void AppendDataFolderNotes(Program program) {
  for (const std::string& note : TakeDataFolderNotes())
    AppendLogLine(program, note.c_str());
}

}  // namespace qo
