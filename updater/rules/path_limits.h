// Narrow paths are kept within the size of the fixed buffers the file steps were designed
// around: 511 bytes and a terminator. Longer ones are refused and logged, never cut.
#pragma once

#include <cstddef>

constexpr std::size_t kNarrowPathMax = 511;

constexpr bool FitsNarrowPath(std::size_t length) { return length <= kNarrowPathMax; }
