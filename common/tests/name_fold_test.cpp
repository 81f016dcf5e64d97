/*
 * Checks case-insensitive name matching. FoldedNameUnit maps one UTF-16 unit through an upper-case
 * table, FoldedName applies it to each decoded character of UTF-8 or wide text and copies
 * undecodable bytes as they are, and SameName compares names after folding. Only
 * one-unit-to-one-unit mappings apply: ß never turns into SS, dotless ı folds to I, İ stays apart
 * from i and I, and characters beyond the BMP keep their case.
 */
#include "common/text/name_fold.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A unit changes only when the table holds an upper case for it. That covers runs such as a..z and
// alternating pairs such as U+0100..U+012F, where only the odd units change; units without a
// single-unit upper case, surrogates included, stay unchanged.
TEST(FoldedNameUnit, MapsThroughTheUpperCaseTable) {
  struct Case {
    const char* what;
    char16_t unit;
    char16_t expected;
  } const cases[] = {
      {"a", u'a', u'A'},
      {"z, end of a run", u'z', u'Z'},
      {"upper case stays", u'A', u'A'},
      {"'{' after the run", u'{', u'{'},
      {"first unit", 0x0000, 0x0000},
      {"last unit", 0xFFFF, 0xFFFF},
      {"\u00e4", 0x00E4, 0x00C4},
      {"\u0101, every second unit", 0x0101, 0x0100},
      {"\u0100 between them", 0x0100, 0x0100},
      {"\u012f, end of that run", 0x012F, 0x012E},
      {"\u0130 in the gap after it", 0x0130, 0x0130},
      {"\u0131 to I", 0x0131, u'I'},
      {"\u00df has no one-character upper case", 0x00DF, 0x00DF},
      {"\u03c2 final sigma", 0x03C2, 0x03A3},
      {"\u2c65 to two UTF-8 bytes", 0x2C65, 0x023A},
      {"fullwidth a", 0xFF41, 0xFF21},
      {"high surrogate", 0xD801, 0xD801},
      {"low surrogate", 0xDC28, 0xDC28},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int>(qo::FoldedNameUnit(c.unit)), static_cast<int>(c.expected)) << c.what;
}

// Each pair is checked in both orders. Equality is judged on folded characters, so names of
// different UTF-8 byte lengths can still match.
TEST(SameName, NamesTheFileSystemTakesForOne) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } const cases[] = {
      {"Player.DLL", "player.dll", true},
      {"a.dll", "b.dll", false},
      {"a.dll", "a.dll ", false},
      {"\u00c4rger.bin", "\u00e4rger.bin", true},
      {"\u00d6l.bin", "\u00f6l.bin", true},
      {"\u03a3", "\u03c3", true},
      {"\u03a3", "\u03c2", true},
      {"\u03c3", "\u03c2", true},
      {"Stra\u00dfe", "STRASSE", false},
      {"Stra\u00dfe", "strasse", false},
      {"Stra\u00dfe", "Stra\u1e9ee", false},  // capital sharp s
      {"i", "I", true},
      {"\u0131", "I", true},  // dotless i
      {"\u0131", "i", true},
      {"\u0130", "i", false},  // I with dot above
      {"\u0130", "I", false},
      {"\u0130", "\u0131", false},
      {"F\u0131le.bin", "FILE.BIN", true},  // lengths differ in bytes
      {"\u4e2d\u6587.bin", "\u4e2d\u6587.BIN", true},
      {"\u4e2d.bin", "\u6587.bin", false},
      {"\U0001F600.bin", "\U0001F600.bin", true},
      {"\U00010428", "\U00010400", false},  // a case pair beyond the BMP
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qo::SameName(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(qo::SameName(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

// Bytes that don't form a valid character are copied unchanged, and decoding resumes after them,
// so the ASCII and valid characters that follow still fold.
TEST(FoldedName, KeepsWhatItCannotDecodeAndFoldsTheRest) {
  struct Case {
    const char* what;
    std::string name;
    std::string expected;
  } const cases[] = {
      {"valid", "\u00e4rger.bin", "\u00c4RGER.BIN"},
      {"beyond the BMP", "\U0001F600a\U00010428", "\U0001F600A\U00010428"},
      {"lone lead byte", "a\xC3", "A\xC3"},
      {"lead byte before ASCII",
       "\xC3"
       "a",
       "\xC3"
       "A"},
      {"stray continuation",
       "\xA4"
       "a",
       "\xA4"
       "A"},
      {"invalid byte",
       "a\xFF"
       "b",
       "A\xFF"
       "B"},
      {"overlong slash",
       "\xC0\xAF"
       "a",
       "\xC0\xAF"
       "A"},
      {"overlong three bytes", "\xE0\x80\xAF", "\xE0\x80\xAF"},
      {"encoded surrogate",
       "\xED\xA0\x80"
       "a",
       "\xED\xA0\x80"
       "A"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
      {"cut short, then valid", "\xE4\xB8\u00e4", "\xE4\xB8\u00c4"},
      {"empty", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qo::FoldedName(c.name), c.expected) << c.what;
}

// Wide text folds per UTF-16 unit, so the two surrogate units of a character beyond the BMP stay
// unchanged.
TEST(FoldedName, WideNamesFoldUnitByUnit) {
  EXPECT_EQ(qo::FoldedName(std::wstring(L"\u00e4rger.bin")), L"\u00c4RGER.BIN");
  EXPECT_TRUE(
      qo::SameName(std::wstring(L"C:\\Quelto Player\\\u00d6l.bin"), std::wstring(L"c:\\quelto player\\\u00f6l.BIN")));
  EXPECT_TRUE(qo::SameName(std::wstring(L"\u03c2"), std::wstring(L"\u03c3")));
  EXPECT_FALSE(qo::SameName(std::wstring(L"\u00df"), std::wstring(L"SS")));
  EXPECT_FALSE(qo::SameName(std::wstring(L"\u0130"), std::wstring(L"i")));
  EXPECT_FALSE(qo::SameName(std::wstring(L"\U00010428"), std::wstring(L"\U00010400")));
  EXPECT_EQ(qo::FoldedName(std::wstring(L"\U00010428")), L"\U00010428");
}

}  // namespace
