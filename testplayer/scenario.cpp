/*
 * Parses key=value scenario text into a Scenario. ParseScenario seeds default answers for three
 * request words, then passes each trimmed, non-comment line to ApplyKey. Dotted keys other than
 * stage.* go to ApplyWordKey as kind.word; the rest set top-level fields. Unknown keys and lines
 * without '=' are ignored, and a later line overrides an earlier one.
 */
#include "scenario.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace testplayer {

namespace {

std::string Unescape(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash followed by r, n or another backslash becomes one character; any other
    // backslash, including a trailing one, is kept. So ok\r\n in the file yields o, k, CR, LF.
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[i + 1];
      if (next == 'r' || next == 'n' || next == '\\') {
        out.push_back(next == 'r' ? '\r' : next == 'n' ? '\n' : '\\');
        ++i;
        continue;
      }
    }
    out.push_back(value[i]);
  }
  return out;
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  // Keeps the span from the first to the last non-blank character, inclusive.
  return s.substr(b, e - b + 1);
}

std::vector<std::string> SplitList(const std::string& s) {
  std::vector<std::string> items;
  std::stringstream in(s);
  std::string item;
  // Blank items are skipped: " 1.2, ,1.3 " gives "1.2" and "1.3".
  while (std::getline(in, item, ','))
    if (!Trim(item).empty()) items.push_back(Trim(item));
  return items;
}

std::wstring Widen(const std::string& s) {
  // Each byte becomes one wide character with the same value.
  return std::wstring(s.begin(), s.end());
}

void ApplyWordKey(Scenario& sc, const std::string& kind, const std::string& word, const std::string& value) {
  // operator[] creates the word's entry on first mention, so even an unrecognized kind adds an
  // entry with an empty answer.
  WordScenario& w = sc.words[word];
  // atoi gives 0 for non-numeric text, so a value like "yes" counts as false.
  const int number = std::atoi(value.c_str());
  if (kind == "answer")
    w.answer = Unescape(value);
  else if (kind == "delay")
    w.delayMs = number;
  else if (kind == "silent")
    w.silent = number != 0;
  else if (kind == "split")
    w.split = number != 0;
  else if (kind == "close")
    w.close = number != 0;
}

void ApplyKey(Scenario& sc, const std::string& key, const std::string& value) {
  const int number = std::atoi(value.c_str());
  const auto dot = key.find('.');
  // Splits at the first dot: "answer.doupdate" gives kind "answer" and word "doupdate", and any
  // further dots stay in the word.
  if (dot != std::string::npos && key.compare(0, 6, "stage.") != 0) {
    ApplyWordKey(sc, key.substr(0, dot), key.substr(dot + 1), value);
    return;
  }
  if (key == "listen")
    sc.listen = number != 0;
  else if (key == "listen_delay_ms")
    sc.listenDelayMs = number;
  else if (key == "relay")
    sc.relay = value;
  else if (key == "main_window")
    sc.mainWindow = number != 0;
  else if (key == "main_title")
    sc.mainTitle = Widen(value);
  else if (key == "main_visible")
    sc.mainVisible = number != 0;
  else if (key == "player_window_delay_ms")
    sc.playerWindowDelayMs = number;
  else if (key == "pid_files")
    sc.pidFiles = number != 0;
  else if (key == "sub_process")
    sc.subProcess = number != 0;
  else if (key == "stage.count")
    sc.stageCount = number;
  else if (key == "stage.folders")
    sc.stageFolders = SplitList(value);
  else if (key == "stage.step_ms")
    sc.stageStepMs = number;
  else if (key == "protect")
    sc.protect = number != 0;
  else if (key == "exit_after_ms")
    sc.exitAfterMs = number;
}

}  // namespace

const WordScenario& Scenario::ForWord(const std::string& word) const {
  // Its answer, the first member, is "unknown".
  static const WordScenario kUnknown{"unknown"};
  const auto it = words.find(word);
  return it == words.end() ? kUnknown : it->second;
}

Scenario ParseScenario(const std::string& text) {
  Scenario sc;
  // Defaults are set before parsing so the file can override them.
  sc.words["update"].answer = "latest";
  sc.words["doupdate"].answer = "done";
  sc.words["noupdate"].answer = "ok";
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    ApplyKey(sc, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
  return sc;
}

std::string ReadFileText(const std::wstring& path) {
  std::string text;
  // A missing or unreadable file gives empty text, which parses to the defaults.
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
    text.append(buf, n);
  std::fclose(f);
  return text;
}

}  // namespace testplayer
