// Daily log files in C:\ProgramData\Quelto Player\Logs: one line per call, the file opened in
// shared text append mode and closed again for every line, so "\r\n" lands as CR CR LF.
//
// Program code calls the short names below; which program's file they write ("Launcher_" or
// "Updater_") comes from QO_PROGRAM_LAUNCHER / QO_PROGRAM_UPDATER (see common/base/program_kind.h).
// Neither function reports a result: a line that cannot be written is lost.
#pragma once

#include <cstdarg>

#include "common/log/log_format.h"
#include "common/base/program_kind.h"

namespace qo {

// Appends "[yyyy-mm-dd hh:mm:ss] " + text to today's file of the program. Creates the data
// folder and its Logs folder first when missing (every call); the folder is guarded once per
// process (data_folder.h) and the file is never a link. With trySecondFile (the launcher's
// worker threads) a file that cannot be opened is followed by "Launcher2_" of the same day.
// A text longer than the line buffer allows is cut.
void AppendLogLine(Program program, const char* text, bool trySecondFile = false);

// printf-style text, formatted into the 1024-byte line buffer (cut), then AppendLogLine.
void AppendLogLineV(Program program, const char* format, std::va_list args);
void AppendLogLineF(Program program, const char* format, ...);

// Logs what guarding the data folder moved aside, took back or closed (data_folder.h).
void AppendDataFolderNotes(Program program);

// The time source of the log lines: nullptr (the default) reads the local clock. Tests set a
// function to control the date and time that lines and file names get.
using LogClock = LocalTime (*)();
void SetLogClock(LogClock clock);
LocalTime CurrentLogTime();

}  // namespace qo

#if defined(QO_HAS_PROGRAM)
// Appends one line to today's file of the calling program (dialog threads).
inline void WriteLog(const char* text) {
  qo::AppendLogLine(qo::kThisProgram, text);
}

// printf-style WriteLog; the formatted text is cut to the line buffer.
inline void WriteLogF(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  qo::AppendLogLineV(qo::kThisProgram, format, args);
  va_end(args);
}

inline void WriteDataFolderNotes() {
  qo::AppendDataFolderNotes(qo::kThisProgram);
}

#if defined(QO_PROGRAM_LAUNCHER)
// The launcher's worker threads: WriteLog that falls back to the day's "Launcher2_" file.
inline void WriteThreadLog(const char* text) {
  qo::AppendLogLine(qo::Program::Launcher, text, true);
}
#endif
#endif
