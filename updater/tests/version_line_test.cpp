/*
 * Checks IsPlainFolderName on a table of lines: a bare name, even one with blanks or a leading
 * dot, is plain, while dot-only or blank-only lines, separators, drive prefixes and share paths
 * are not.
 */
#include "updater/rules/version_line.h"

#include <gtest/gtest.h>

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
  // The brackets make leading and trailing blanks visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(IsPlainFolderName(c.line), c.plain) << "line: [" << c.line << "]";
}

}  // namespace
