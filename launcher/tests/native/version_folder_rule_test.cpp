/*
 * Checks which names IsVersionFolderName accepts: per these cases, only digits with exactly three
 * dots, where an empty part such as "1..2.3" still counts, and any other character, dot count or
 * empty name is refused.
 */
#include "version_folder_rule.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const wchar_t* name;
  bool isVersionFolder;
};

TEST(VersionFolderRule, NamesOfTheStagingRoot) {
  const NameCase cases[] = {
      {L"1.1.3.3", true},
      {L"2.0.10.7", true},
      {L"10.20.30.40", true},
      {L"1..2.3", true},
      {L"1.1.3", false},
      {L"1.1.3.3.1", false},
      {L"1.1.3.3_backup", false},
      {L"1.1.3.3a", false},
      {L"a1.1.3.3", false},
      {L"1.1 .3.3", false},
      {L"", false},
      {L".", false},
      {L"..", false},
      {L"1234", false},
      {L"1.1.3.-3", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qol::IsVersionFolderName(c.name), c.isVersionFolder)
        << "name: " << testing::PrintToString(std::wstring(c.name));
}

// The narrow and wide overloads must give the same answer for the same name.
TEST(VersionFolderRule, NarrowAndWideAgree) {
  EXPECT_TRUE(qol::IsVersionFolderName("1.1.3.3"));
  EXPECT_FALSE(qol::IsVersionFolderName("1.1.3.3_backup"));
  EXPECT_EQ(qol::IsVersionFolderName("9.9.9.9"), qol::IsVersionFolderName(L"9.9.9.9"));
}

}  // namespace
