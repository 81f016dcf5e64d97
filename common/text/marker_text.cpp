/*
 * Parses marker and PID file text the way the C runtime reads it: MarkerLines reproduces its
 * text-mode line reads, MarkerNumber its atol conversion, and ProcessIdFromMarkerText keeps only
 * the positive results of that conversion.
 */
#include "common/text/marker_text.h"

#include <algorithm>
#include <limits>

namespace qo {
namespace {

bool IsCBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string_view WithoutOneLineEnd(std::string_view line) {
  if (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

std::int32_t MarkerNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsCBlank(text[i]))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate the magnitude; stop growing once it passes the 32-bit range.
  constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
  std::int64_t magnitude = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // Past kLimit the value stops growing, and it can never exceed kLimit * 10 + 9, which fits
    // easily in 64 bits.
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (text[i] - '0');
  }
  if (negative) {
    // kLimit itself still fits once negated: "-2147483648" gives the minimum exactly, while
    // "2147483648" gives the maximum.
    return magnitude >= kLimit ? std::numeric_limits<std::int32_t>::min() : static_cast<std::int32_t>(-magnitude);
  }
  return magnitude >= kLimit ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(magnitude);
}

std::optional<std::uint32_t> ProcessIdFromMarkerText(std::string_view text) {
  const std::int32_t value = MarkerNumber(text);
  // Zero also covers text with no digits, so "", "abc" and "-5" all give no id.
  if (value <= 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::vector<std::string> MarkerLines(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\x1a'; ++i) {
    // Only the CR of a CR LF pair is dropped; a lone CR is kept.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text.push_back(bytes[i]);
  }
  std::vector<std::string> lines;
  const std::size_t pieceLimit = kMarkerLineBufferSize - 1;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t take = std::min(pieceLimit, text.size() - at);
    const std::size_t lineEnd = text.find('\n', at);
    // A newline inside the piece ends it just after the newline. A 255-character line followed by
    // LF yields those 255 characters, then an empty line from the LF alone.
    if (lineEnd != std::string::npos && lineEnd - at < take) take = lineEnd - at + 1;
    lines.emplace_back(WithoutOneLineEnd(std::string_view(text).substr(at, take)));
    at += take;
  }
  return lines;
}

}  // namespace qo
