#include "common/text/narrow_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NarrowInCLocale, CopiesLatin1AndStopsAtTheLimits) {
  struct Case {
    std::wstring wide;
    std::size_t maxBytes;
    std::string expected;
  } const cases[] = {
      {L"1.1.3.3", 79, "1.1.3.3"},
      {L"1.1.3.3", 3, "1.1"},                     // at most maxBytes
      {std::wstring(L"1.2\0xyz", 7), 79, "1.2"},  // stops at the zero character
      {L"caf\u00e9", 79, "caf\xe9"},              // 0-255 map to the same byte
      {L"ab\u4e2dcd", 79, "ab"},                  // first character above 255 ends the text
      {L"", 79, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qo::NarrowInCLocale(c.wide, c.maxBytes), c.expected);
  }
}

TEST(ImagePathNamesPlayer, PlainCaseSensitiveSubstring) {
  struct Case {
    const wchar_t* path;
    bool expected;
  } const cases[] = {
      {L"C:\\Program Files (x86)\\Quelto Player\\MivoPlayer.exe", true},
      {L"C:\\x\\MivoPlayer.exe.d\\sleeper.exe", true},  // in a folder name
      {L"C:\\x\\mivoplayer.exe", false},                // other letter case
      {L"C:\\x\\MIVOPLAYER.EXE", false},
      {L"C:\\windows\\system32\\notepad.exe", false},
      {L"C:\\\u4e2d\\MivoPlayer.exe", false},  // not convertible before the name
      {L"C:\\MivoPlayer.exe\\\u4e2d.exe", true},
      {L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qo::ImagePathNamesPlayer(c.path), c.expected);
  }
}

TEST(ImagePathNamesPlayer, OnlyTheFirst511BytesAreLookedAt) {
  const std::wstring filler(497, L'a');
  EXPECT_TRUE(qo::ImagePathNamesPlayer(filler + L"MivoPlayer.exe"));    // 511 bytes
  EXPECT_FALSE(qo::ImagePathNamesPlayer(filler + L"aMivoPlayer.exe"));  // one past the buffer
}

TEST(NarrowRegistryText, ReadsOnlyTheBytesTheRegistryReturned) {
  // What follows the returned bytes is not zero: a read past them would show up as 'X'.
  wchar_t value[48];
  for (wchar_t& c : value)
    c = L'X';
  for (int i = 0; i < 40; ++i)
    value[i] = L'7';
  EXPECT_EQ(qo::NarrowRegistryText(value, 80), std::string(40, '7'));  // fills the buffer, no zero
  EXPECT_EQ(qo::NarrowRegistryText(value, 79), std::string(39, '7'));  // odd last byte is no character
  EXPECT_EQ(qo::NarrowRegistryText(value, 1), "");
  EXPECT_EQ(qo::NarrowRegistryText(value, 0), "");
  const wchar_t terminated[] =
      L"1.2\0"
      L"9";
  EXPECT_EQ(qo::NarrowRegistryText(terminated, sizeof terminated), "1.2");
}

}  // namespace
