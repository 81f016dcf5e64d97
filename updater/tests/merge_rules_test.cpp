#include "updater/rules/merge_rules.h"
#include "updater/rules/path_limits.h"

#include <gtest/gtest.h>

namespace {

TEST(MergeRules, TempRouteForExeAnywhereInEitherExactCase) {
  const struct {
    const char* destination;
    bool viaTemp;
  } cases[] = {
      {"C:\\Program Files (x86)\\Quelto Player\\qolauncher.exe", true},
      {"C:\\Program Files (x86)\\Quelto Player\\PATCHRUN.EXE", true},
      {"C:\\Program Files (x86)\\Quelto Player\\x.exe.config", true},
      {"C:\\Program Files (x86)\\Quelto Player\\tools.exe\\readme.txt", true},
      {"C:\\Program Files (x86)\\Quelto Player\\x.Exe", false},
      {"C:\\Program Files (x86)\\Quelto Player\\x.exE", false},
      {"C:\\Program Files (x86)\\Quelto Player\\x.ex", false},
      {"C:\\Program Files (x86)\\Quelto Player\\xexe", false},
      {"C:\\Program Files (x86)\\Quelto Player\\lib\\core.dll", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TakesTempRoute(c.destination), c.viaTemp) << c.destination;
}

TEST(MergeRules, RelativePartFollowsFirstMarker) {
  const struct {
    const wchar_t* staged;
    const wchar_t* relative;
  } cases[] = {
      {L"C:\\Windows\\Temp\\1.1.3.3\\Program Files\\Quelto Player\\bin\\a.dll", L"bin\\a.dll"},
      {L"C:\\Windows\\Temp\\1.1.3.3\\ProgramData\\Quelto Player\\music", L"music"},
      {L"C:\\Windows\\Temp\\1.1.3.3\\ProgramData\\Quelto Player\\Quelto Player\\x", L"Quelto Player\\x"},
      {L"C:\\Windows\\Temp\\1.1.3.3\\Program Files\\Quelto Player", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(RelativePartAfterMarker(c.staged), c.relative);
}

TEST(MergeRules, DirectoryOfFileKeepsTrailingBackslash) {
  EXPECT_EQ(DirectoryOfFile(L"C:\\a\\b\\c.txt"), L"C:\\a\\b\\");
  EXPECT_EQ(DirectoryOfFile(L"c.txt"), L"");
}

TEST(PathLimits, NarrowBufferHolds511BytesAndTerminator) {
  EXPECT_TRUE(FitsNarrowPath(0));
  EXPECT_TRUE(FitsNarrowPath(511));
  EXPECT_FALSE(FitsNarrowPath(512));
}

}  // namespace
