/*
 * Checks the in-memory text rules for marker files: dropping a single trailing line-end character,
 * the atol-style number with 32-bit saturation, which numbers count as process ids, and how
 * MarkerLines splits raw bytes. The splitting mirrors a text-mode line reader with a 256-byte
 * buffer, followed by the one-character drop.
 */
#include "common/text/marker_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Exactly one character is dropped, so an \r\n ending keeps its \r, and blanks are never trimmed.
TEST(MarkerLine, DropsOneTrailingLineEndCharacter) {
  struct Case {
    const char* raw;
    const char* expected;
  } const cases[] = {
      {"1234\n", "1234"},
      {"1234\r", "1234"},
      {"1234\r\n", "1234\r"},  // one character only
      {"1234", "1234"},
      {"\n", ""},
      {"", ""},
      {" 1.1.3.3 \n", " 1.1.3.3 "},  // blanks stay
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qo::WithoutOneLineEnd(c.raw), c.expected) << '"' << c.raw << '"';
  }
}

// Results saturate at the bounds of a 32-bit long instead of wrapping around.
TEST(MarkerNumber, FollowsTheAtolRule) {
  struct Case {
    const char* text;
    std::int32_t expected;
  } const cases[] = {
      {"1234\r\n", 1234},
      {"1234", 1234},
      {"0", 0},
      {"-5", -5},
      {"player", 0},
      {"", 0},
      {"  \t42", 42},  // leading blanks skipped
      {"+7", 7},
      {"12ab34", 12},  // digits up to the first non-digit
      {"- 5", 0},      // sign must touch the digits
      {"0x1A", 0},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},  // 32-bit long saturates
      {"99999999999999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-99999999999", -2147483647 - 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qo::MarkerNumber(c.text), c.expected) << '"' << c.text << '"';
  }
}

// Zero, negative and unparsable text give no process id.
TEST(ProcessIdText, OnlyValuesAboveZeroAreProcessIds) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> expected;
  } const cases[] = {
      {"1234\r\n", 1234u},   {"1234", 1234u},    {"0", std::nullopt}, {"-5", std::nullopt},
      {"abc", std::nullopt}, {"", std::nullopt}, {"4\n", 4u},         {"2147483647", 2147483647u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qo::ProcessIdFromMarkerText(c.text), c.expected) << '"' << c.text << '"';
  }
}

}  // namespace

namespace {

// Text mode turns \r\n into \n before the one end character is dropped, so "a\rb\r\r\n" becomes
// "a\rb\r". A piece of exactly 255 characters leaves its \n for the next read, which then yields
// an empty line.
TEST(MarkerLines, AsTheLineReaderReadsAFileInTextMode) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } const cases[] = {
      {"CR LF lines", "1.1.3.3\r\n1.1.4.0\r\n", {"1.1.3.3", "1.1.4.0"}},
      {"LF lines, last without end", "a\nb", {"a", "b"}},
      {"empty lines stay", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"a lone CR stays, one end character dropped", "a\rb\r\r\n", {"a\rb\r"}},
      {"Ctrl-Z ends the text",
       std::string("a\r\nb\x1a"
                   "c\r\n"),
       {"a", "b"}},
      {"nothing", "", {}},
      {"long line in 255-character pieces",
       std::string(300, 'x') + "\r\n",
       {std::string(255, 'x'), std::string(45, 'x')}},
      {"a piece ending right at its line end", std::string(255, 'y') + "\r\nz", {std::string(255, 'y'), "", "z"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qo::MarkerLines(c.bytes), c.lines) << c.name;
}

}  // namespace
