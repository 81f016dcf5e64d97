#pragma once
// The test player's scenario, read from "testplayer.ini" beside its executable (key=value lines,
// '#' starts a comment, "\r" and "\n" in values stand for CR and LF). Missing file: defaults.
#include <map>
#include <string>
#include <vector>

#include "common/base/player_interface.h"

namespace testplayer {

struct WordScenario {
  std::string answer;   // what to send back
  int delayMs = 0;      // wait before answering
  bool silent = false;  // never answer (keep the link open)
  bool split = false;   // answer in two sends, the second once the launcher logged the first
  bool close = false;   // close the link instead of answering
};

struct Scenario {
  bool listen = true;
  int listenDelayMs = 0;
  std::map<std::string, WordScenario> words;  // by request word
  std::string relay;                          // "host:port": forward each word there
  bool mainWindow = true;
  std::wstring mainTitle = qo::kPlayerWindowTitle;
  bool mainVisible = true;
  int playerWindowDelayMs = 0;  // "Mivo Player" window; negative: never
  bool pidFiles = true;
  bool subProcess = true;
  int stageCount = 0;                     // on "doupdate": versions announced in the count file
  std::vector<std::string> stageFolders;  // version folders made one by one
  int stageStepMs = 0;
  bool protect = false;      // refuse termination by others
  int exitAfterMs = 600000;  // never outlive a test run

  const WordScenario& ForWord(const std::string& word) const;
};

Scenario ParseScenario(const std::string& text);
std::string ReadFileText(const std::wstring& path);

}  // namespace testplayer
