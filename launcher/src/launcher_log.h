// The flows' log: the launcher's daily file.
#pragma once

#include "launch_log.h"

namespace qol {

class LauncherLog final : public LaunchLog {
 public:
  void Write(const std::string& text) override;
  void WriteFromWorker(const std::string& text) override;
};

}  // namespace qol
