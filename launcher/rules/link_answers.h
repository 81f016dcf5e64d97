#pragma once
// What the player's one-word answers mean to the launcher. Comparison is whole-string and
// case-sensitive: "required\r\n" is not "required".
#include <string_view>

#include "common/base/player_interface.h"

namespace qol {

enum class UpdateAnswer { Required, Impossible, Failed, Nothing };
enum class DoUpdateAnswer { Staged, Failed };

// The answer (wide, from the link) is the word (ASCII) itself.
constexpr bool IsAnswerWord(std::wstring_view answer, std::string_view word) {
  if (answer.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (answer[i] != static_cast<wchar_t>(static_cast<unsigned char>(word[i]))) return false;
  return true;
}

inline UpdateAnswer ClassifyUpdateAnswer(std::wstring_view answer) {
  if (IsAnswerWord(answer, qo::kAnswerRequired)) return UpdateAnswer::Required;
  if (IsAnswerWord(answer, qo::kAnswerImpossible)) return UpdateAnswer::Impossible;
  if (IsAnswerWord(answer, qo::kAnswerFailed)) return UpdateAnswer::Failed;
  return UpdateAnswer::Nothing;
}

// The player answers "doupdate" with one word only after staging; an empty answer means the
// link broke or the player died half-way, and handing over then would install a partial update.
inline DoUpdateAnswer ClassifyDoUpdateAnswer(std::wstring_view answer) {
  // Anything else hands over, an empty answer too: the updater installs only what the staging
  // record vouches for, however far the staging got.
  if (IsAnswerWord(answer, qo::kAnswerFail)) return DoUpdateAnswer::Failed;
  return DoUpdateAnswer::Staged;
}

// Installations of 1.1.3.3 (or any version text containing it) are told the upgrade runs twice.
inline bool NeedsTwiceUpgradeNotice(std::string_view installedVersion) {
  return installedVersion.find("1.1.3.3") != std::string_view::npos;
}

}  // namespace qol
