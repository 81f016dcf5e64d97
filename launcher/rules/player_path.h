#pragma once
// Where the launcher finds the player: beside itself. The launcher runs elevated, and a current
// directory (a shortcut's working folder, a shell's folder) may be one that any user can write.
#include <optional>
#include <string>
#include <string_view>

namespace qol {

// The folder of a module path (up to its last backslash, which is not kept); nothing when the
// path names no folder.
inline std::optional<std::wstring> ModuleFolder(std::wstring_view modulePath) {
  const size_t slash = modulePath.find_last_of(L'\\');
  if (slash == std::wstring_view::npos || slash == 0) return std::nullopt;
  return std::wstring(modulePath.substr(0, slash));
}

}  // namespace qol
