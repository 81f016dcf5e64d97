/*
 * Converts marker-file text. It strips one line end and reads a leading number the way atol does,
 * clamped to the 32-bit range. ProcessIdFromMarkerText keeps only positive numbers.
 */
#include "common/marker_text.h"

#include <limits>

namespace qo {
namespace {

bool IsCBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view WithoutOneLineEnd(std::string_view line) {
  // Only one character is dropped, so "5\r\n" becomes "5\r".
  if (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

std::int32_t MarkerNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsCBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate the magnitude; stop growing once it passes the 32-bit range.
  constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
  std::int64_t magnitude = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // Growth stops once past kLimit, so the 64-bit magnitude never overflows; "99999999999" clamps
    // to the int32 maximum.
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (text[i] - '0');
  }
  if (negative) {
    // "-2147483648" reaches exactly kLimit and so gives the int32 minimum without overflow.
    return magnitude >= kLimit ? std::numeric_limits<std::int32_t>::min() : static_cast<std::int32_t>(-magnitude);
  }
  return magnitude >= kLimit ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(magnitude);
}

std::optional<std::uint32_t> ProcessIdFromMarkerText(std::string_view text) {
  const std::int32_t value = MarkerNumber(text);
  // Zero from empty or non-numeric text is refused along with negative values.
  if (value <= 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace qo
