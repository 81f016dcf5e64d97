/*
 * Formats printf-style arguments into a zeroed stack buffer. vsnprintf cuts longer text to
 * kLogLineBufferSize - 1 characters and always ends it with a zero.
 */
#include "launch_log.h"

#include <cstdarg>
#include <cstdio>

#include "common/log/log_format.h"

namespace qol {

std::string FormatLogText(const char* format, ...) {
  char text[qo::kLogLineBufferSize] = {};
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

}  // namespace qol
