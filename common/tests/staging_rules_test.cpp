// Plain rules of the staging area: versions-file lines, path limits.
#include <gtest/gtest.h>

#include <string>

#include "common/base/path_limits.h"
#include "common/paths/staging_paths.h"
#include "common/text/version_line.h"

namespace {

TEST(VersionLine, AcceptsOnlyPlainFolderNames) {
  const struct {
    const char* line;
    bool plain;
  } cases[] = {
      {"1.1.3.3", true},      {" 1.1.3.3", true},
      {"1.1.3.3 beta", true}, {"1.1.3", true},  // not a version folder for the launcher, still a folder name
      {".hidden", true},      {"..\\ProgramData", false},
      {"..", false},          {".", false},
      {"...", false},         {" .. ", false},
      {"   ", false},         {"a/b", false},
      {"a\\b", false},        {"C:1.1.3.3", false},
      {"D:\\staging", false}, {"\\\\server\\share", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsPlainFolderName(c.line), c.plain) << "line: [" << c.line << "]";
}

TEST(PathLimits, BothTheNarrowBufferAndMaxPathBind) {
  EXPECT_TRUE(qo::FitsNarrowPath(0, 0));
  EXPECT_TRUE(qo::FitsNarrowPath(259, 259));
  EXPECT_FALSE(qo::FitsNarrowPath(260, 260));  // the file calls stop at MAX_PATH
  EXPECT_TRUE(qo::FitsNarrowPath(511, 259));   // double-byte characters: 259 of them in 511 bytes
  EXPECT_FALSE(qo::FitsNarrowPath(512, 256));  // the narrow buffer
}

TEST(InstalledPathOfStaged, EachTreeGoesToItsFolderAndNothingElseGoesAnywhere) {
  const struct {
    const wchar_t* below;
    const wchar_t* installed;
  } cases[] = {
      {L"Program Files\\Quelto Player\\bin\\a.dll", L"C:\\Program Files (x86)\\Quelto Player\\bin\\a.dll"},
      {L"ProgramData\\Quelto Player\\music\\a.bin", L"C:\\ProgramData\\Quelto Player\\music\\a.bin"},
      {L"Program Files\\Quelto Player\\", L""},  // the folder itself
      {L"Program Files\\Quelto Player", L""},
      {L"Program Files\\Quelto Playerx\\a.dll", L""},
      {L"notes.txt", L""},
      {L"ProgramData\\Other\\a.bin", L""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qo::InstalledPathOfStaged(c.below), c.installed);
}

}  // namespace
