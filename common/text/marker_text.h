// Plain rules for the one-line marker and PID files in the temporary folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qo {

// A marker line is read with a 256-byte buffer: at most 255 characters per read.
inline constexpr std::size_t kMarkerLineBufferSize = 256;

// Drops one trailing '\n' or '\r' if the text ends in one (only one character).
std::string_view WithoutOneLineEnd(std::string_view line);

// The C runtime's atol rule with a 32-bit long: leading blanks (space, \t \n \v \f \r) skipped,
// one optional sign, decimal digits up to the first non-digit; 0 when there are none. Values
// beyond the 32-bit range give LONG_MAX / LONG_MIN of a 32-bit long.
std::int32_t MarkerNumber(std::string_view text);

// A PID file's line (line end already dropped or not): the process id when atol gives > 0.
std::optional<std::uint32_t> ProcessIdFromMarkerText(std::string_view text);

// The lines that MarkerLineReader::Next gives for a file holding `bytes`, read in memory (so that
// what was checked is what is read): the C runtime's text mode turns CR LF into LF and ends at a
// Ctrl-Z byte, each read takes at most 255 characters, and one trailing '\n' or '\r' is dropped.
std::vector<std::string> MarkerLines(std::string_view bytes);

}  // namespace qo
