#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
    const auto found = OverrideAddress(c.line);
    if (c.address == nullptr) {
      EXPECT_FALSE(found) << c.line;
    } else {
      ASSERT_TRUE(found) << c.line;
      EXPECT_EQ(*found, c.address);
    }
  }
  EXPECT_EQ(WithoutLineEnds("a\r\nb\n\r"), "ab");
}

TEST(DrivePath, SplitsOnlyDriveCPaths) {
  EXPECT_EQ(*DriveCComponents("C:\\Windows\\Temp\\"), (std::vector<std::string>{"Windows", "Temp"}));
  EXPECT_EQ(*DriveCComponents("c:/a\\\\b/"), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(DriveCComponents("D:\\x"));
  EXPECT_FALSE(DriveCComponents("/tmp/x"));
  EXPECT_FALSE(DriveCComponents("C:x"));
}

TEST(DrivePath, MapsComponentsToExistingEntriesWithoutCase) {
  namespace fs = std::filesystem;
  // Per process: other build trees may run this test at the same time.
  const fs::path root = fs::temp_directory_path() / ("upkit_rules_test_drive." + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "windows" / "temp");
  fs::create_directories(root / "ProgramData");
  EXPECT_EQ(*MapDriveC("C:\\Windows\\Temp\\mz_versions.txt", root.string()),
            (root / "windows" / "temp" / "mz_versions.txt").string());
  EXPECT_EQ(*MapDriveC("C:\\PROGRAMDATA\\Quelto Player\\Logs\\", root.string()),
            (root / "ProgramData" / "Quelto Player" / "Logs").string());
  EXPECT_FALSE(MapDriveC("/var/tmp", root.string()));
  fs::remove_all(root);
}

}  // namespace
}  // namespace qo::upkit
