/*
 * Routes the flows' log lines to WriteLog, or to WriteThreadLog when they come from a worker
 * thread.
 */
#include "launcher_log.h"

#include "common/log/log.h"

namespace qol {

void LauncherLog::Write(const std::string& text) {
  WriteLog(text.c_str());
}

void LauncherLog::WriteFromWorker(const std::string& text) {
  WriteThreadLog(text.c_str());
}

}  // namespace qol
