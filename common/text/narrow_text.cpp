/*
 * Copies wide characters 0-255 as single bytes and stops at the first zero, the first character
 * above 255, or the byte limit.
 */
#include "common/text/narrow_text.h"

#include "common/base/program_names.h"

namespace qo {

std::string NarrowInCLocale(std::wstring_view wide, std::size_t maxBytes) {
  std::string narrow;
  for (const wchar_t c : wide) {
    if (narrow.size() >= maxBytes) break;
    if (c == L'\0') break;
    const auto code = static_cast<unsigned long>(c);
    if (code > 0xFF) break;
    narrow.push_back(static_cast<char>(code));
  }
  return narrow;
}

std::string NarrowRegistryText(const wchar_t* data, std::size_t bytes) {
  // Otherwise bytes / 2 characters are read under a limit of bytes - 1; for example, 10 bytes give
  // at most 5 characters within 9 bytes.
  if (bytes == 0) return {};
  // Registry strings are UTF-16: two bytes per character, whatever wchar_t is here.
  return NarrowInCLocale(std::wstring_view(data, bytes / 2), bytes - 1);
}

bool ImagePathNamesPlayer(std::wstring_view imagePath) {
  // The limit is 511 bytes, so a name that starts beyond that point in a longer path is not found.
  const std::string narrow = NarrowInCLocale(imagePath, kImagePathNarrowBufferSize - 1);
  return narrow.find(kPlayerExeName) != std::string::npos;
}

}  // namespace qo
