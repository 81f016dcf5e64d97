// Staged and installed paths pass through narrow (active code page) texts and the file calls
// that take them: at most MAX_PATH - 1 characters, and 511 bytes with a terminator in the narrow
// buffers. Longer ones are refused and logged before anything is touched, never cut.
#pragma once

#include <cstddef>

namespace qo {

inline constexpr std::size_t kNarrowPathMaxBytes = 511;
inline constexpr std::size_t kPathMaxChars = 259;  // MAX_PATH less the terminator

constexpr bool FitsNarrowPath(std::size_t narrowBytes, std::size_t wideChars) {
  return narrowBytes <= kNarrowPathMaxBytes && wideChars <= kPathMaxChars;
}

}  // namespace qo
