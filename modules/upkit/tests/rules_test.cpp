/*
 * Table-driven checks of the update client's text rules: override lines, line-end stripping,
 * package members that resolve into or out of a version folder, versions-file parsing and drive-C
 * splitting. The last test builds a real folder tree under the temp path and checks MapDriveC from
 * drive_map.h against it. It expects case-insensitive matches to existing entries, and components
 * that do not exist kept as written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "drive_map.h"
#include "rules.h"

namespace qo::upkit {
namespace {

TEST(OverrideLine, TakesTextFromFirstHttpWhenUpdateTagPresent) {
  struct Case {
    const char* line;
    const char* address;  // nullptr: the line changes nothing
  } cases[] = {
      {"update:http://a.example", "http://a.example"},
      {"update: server at https://b.example/x/", "https://b.example/x/"},
      {"http://c.example update: http://d.example", "http://c.example update: http://d.example"},
      {"update: no address", nullptr},
      {"https://e.example", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    // In the third case the first "http" comes before "update:", so the whole line is the address.
    const auto found = OverrideAddress(c.line);
    if (c.address == nullptr) {
      EXPECT_FALSE(found) << c.line;
    } else {
      ASSERT_TRUE(found) << c.line;
      EXPECT_EQ(*found, c.address);
    }
  }
  // CR and LF are removed wherever they stand, not only at the end.
  EXPECT_EQ(WithoutLineEnds("a\r\nb\n\r"), "ab");
}

TEST(PackageMember, LandsBelowItsVersionFolderOrNowhere) {
  struct Case {
    const char* name;
    const char* below;  // nullptr: not below the folder of 1.1.3.3
  } cases[] = {
      {"1.1.3.3/Program Files/Quelto Player/a.dll", "Program Files/Quelto Player/a.dll"},
      {"./1.1.3.3//ProgramData\\Quelto Player/./b.txt", "ProgramData/Quelto Player/b.txt"},
      {"/1.1.3.3/x/../y", "y"},
      {"1.1.3.3", ""},
      {"1.1.3.3/", ""},
      {"1.1.3.3/../1.1.3.3/z", "z"},
      {"1.1.3.3/../other/z", nullptr},
      {"1.1.3.3/../../z", nullptr},
      {"../1.1.3.3/z", nullptr},
      {"1.1.3.4/z", nullptr},
      {"1.1.3.33/z", nullptr},
      {"Program Files/Quelto Player/top.dll", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto below = MemberBelowVersion("1.1.3.3", c.name);
    if (c.below == nullptr) {
      EXPECT_FALSE(below) << c.name;
    } else {
      ASSERT_TRUE(below) << c.name;
      EXPECT_EQ(*below, c.below) << c.name;
    }
  }
}

TEST(VersionsFile, ListsTheVersionNamesOfItsLinesInOrder) {
  using List = std::vector<std::string>;
  EXPECT_EQ(ListedVersions("1.1.3.3\r\n1.1.4.0\r\n"), (List{"1.1.3.3", "1.1.4.0"}));
  EXPECT_EQ(ListedVersions("1.1.4.0\n1.1.3.3"), (List{"1.1.4.0", "1.1.3.3"})) << "LF ends, last line unended";
  // Lines the updater could take for other folders name no version here.
  EXPECT_EQ(ListedVersions("\r\n1.1.3.3 \r\n..\\1.1.3.3\r\n1.1.3\r\n2.0.0.0\r\r\n1.2.0.0\r\n"), (List{"1.2.0.0"}));
  // Empty text never enters the loop.
  EXPECT_TRUE(ListedVersions("").empty());
}

TEST(DrivePath, SplitsOnlyDriveCPaths) {
  EXPECT_EQ(*DriveCComponents("C:\\Windows\\Temp\\"), (std::vector<std::string>{"Windows", "Temp"}));
  // The doubled separator and the trailing one would give empty components, which are dropped.
  EXPECT_EQ(*DriveCComponents("c:/a\\\\b/"), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(DriveCComponents("D:\\x"));
  EXPECT_FALSE(DriveCComponents("/tmp/x"));
  // A colon without a separator after it is not a drive-C path.
  EXPECT_FALSE(DriveCComponents("C:x"));
}

TEST(DrivePath, MapsComponentsToExistingEntriesWithoutCase) {
  namespace fs = std::filesystem;
  // Per process: other build trees may run this test at the same time.
  const fs::path root = fs::temp_directory_path() / ("upkit_rules_test_drive." + std::to_string(getpid()));
  // Clears what an earlier run with the same process id left behind, so create_directories starts
  // from nothing.
  fs::remove_all(root);
  fs::create_directories(root / "windows" / "temp");
  fs::create_directories(root / "ProgramData");
  fs::create_directories(root / "\u00c4rger");
  EXPECT_EQ(*MapDriveC("C:\\Windows\\Temp\\mz_versions.txt", root.string()),
            (root / "windows" / "temp" / "mz_versions.txt").string());
  // "Quelto Player" and "Logs" do not exist, so they are kept as written, and the trailing
  // separator adds nothing.
  EXPECT_EQ(*MapDriveC("C:\\PROGRAMDATA\\Quelto Player\\Logs\\", root.string()),
            (root / "ProgramData" / "Quelto Player" / "Logs").string());
  // The folder was created with a capital umlaut and is asked for in lowercase, so case folding
  // has to reach beyond ASCII.
  EXPECT_EQ(*MapDriveC("C:\\\u00e4rger\\a.bin", root.string()), (root / "\u00c4rger" / "a.bin").string());
  // Not a drive-C path, so no mapping.
  EXPECT_FALSE(MapDriveC("/var/tmp", root.string()));
  fs::remove_all(root);
}

}  // namespace
}  // namespace qo::upkit
