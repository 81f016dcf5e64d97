// The launcher's log as the flows see it: the dialog thread's lines and the worker threads' lines
// (these fall back to the day's second file when the first cannot be opened).
#pragma once

#include <string>

namespace qol {

class LaunchLog {
 public:
  virtual ~LaunchLog() = default;
  virtual void Write(const std::string& text) = 0;
  virtual void WriteFromWorker(const std::string& text) = 0;
};

// printf-style text for the log, cut to the log's line buffer.
std::string FormatLogText(const char* format, ...);

}  // namespace qol
