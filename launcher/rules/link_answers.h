#pragma once
// What the player's one-word answers mean to the launcher. Comparison is whole-string and
// case-sensitive: "required\r\n" is not "required".
#include <string_view>

namespace qol {

enum class UpdateAnswer { Required, Impossible, Failed, Nothing };
enum class DoUpdateAnswer { Staged, Failed };

inline UpdateAnswer ClassifyUpdateAnswer(std::wstring_view answer) {
  if (answer == L"required") return UpdateAnswer::Required;
  if (answer == L"impossible") return UpdateAnswer::Impossible;
  if (answer == L"failed") return UpdateAnswer::Failed;
  return UpdateAnswer::Nothing;
}

// The player answers "doupdate" with one word only after staging; an empty answer means the
// link broke or the player died half-way, and handing over then would install a partial update.
inline DoUpdateAnswer ClassifyDoUpdateAnswer(std::wstring_view answer) {
  if (answer.empty() || answer == L"fail") return DoUpdateAnswer::Failed;
  return DoUpdateAnswer::Staged;
}

// Installations of 1.1.3.3 (or any version text containing it) are told the upgrade runs twice.
inline bool NeedsTwiceUpgradeNotice(std::string_view installedVersion) {
  return installedVersion.find("1.1.3.3") != std::string_view::npos;
}

}  // namespace qol
