#pragma once
// The "[TX]"/"[RX]" lines of the player link: an answer can be up to 1023 bytes, the line is
// kept to 511 bytes (plus its terminator) by cutting the text and keeping the line end.
#include <string>
#include <string_view>

namespace qol {

constexpr std::size_t kLinkLineBuffer = 512;

inline std::string FormatLinkLogLine(std::string_view tag, std::string_view text) {
  constexpr std::string_view kEnd = "\r\n";
  std::string line;
  line.reserve(kLinkLineBuffer);
  line.append(tag);
  line.push_back(' ');
  const std::size_t room = kLinkLineBuffer - 1 - line.size() - kEnd.size();
  line.append(text.substr(0, room));
  line.append(kEnd);
  return line;
}

}  // namespace qol
