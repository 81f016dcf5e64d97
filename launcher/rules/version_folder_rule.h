#pragma once
// Which entries of the staging root are version folders: a name made only of digits and dots,
// with exactly three dots (1.1.3.3, 10.20.30.40, even 1..2.3; never 1.1.3 or 1.1.3.3_backup).
#include <string_view>

namespace qol {

template <typename Char>
bool IsDotEntry(std::basic_string_view<Char> name) {
  for (Char c : name)
    if (c != Char('.')) return false;
  return name.size() == 1 || name.size() == 2;
}

template <typename Char>
bool IsVersionFolderName(std::basic_string_view<Char> name) {
  if (IsDotEntry(name)) return false;
  int dots = 0;
  for (Char c : name) {
    if (c == Char('.'))
      ++dots;
    else if (c < Char('0') || c > Char('9'))
      return false;
  }
  return dots == 3;
}

inline bool IsVersionFolderName(const char* name) {
  return IsVersionFolderName(std::string_view(name));
}
inline bool IsVersionFolderName(const wchar_t* name) {
  return IsVersionFolderName(std::wstring_view(name));
}

}  // namespace qol
