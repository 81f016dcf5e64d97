/*
 * Tests the log helpers: today's log path built from the local date, reading that log back byte
 * for byte, and LogTexts splitting a log into lines without the bracketed time prefix.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "test_support.h"

namespace qotest {
namespace {

TEST(LogsTest, TodayLogPathUsesTheLocalDate) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char expected[96];
  snprintf(expected, sizeof expected, "C:\\ProgramData\\Quelto Player\\Logs\\Updater_%04d%02d%02d.txt", now.wYear,
           now.wMonth, now.wDay);
  EXPECT_EQ(TodayLogPath("Updater"), expected);
}

TEST(LogsTest, ReadTodayLogReadsTheBytesOnDisk) {
  ASSERT_TRUE(ResetProductFolders());
  EXPECT_EQ(ReadTodayLog("Launcher2"), std::nullopt);
  const std::string bytes = "[2024-09-17 08:05:03] Start\r\r\n";
  ASSERT_TRUE(WriteWholeFile(TodayLogPath("Launcher2"), bytes));
  EXPECT_EQ(ReadTodayLog("Launcher2"), bytes);
  EXPECT_TRUE(ResetProductFolders());
}

TEST(LogsTest, LogTextsDropPrefixesAndLineEnds) {
  const std::string log =
      "[2024-09-17 08:05:03] First\r\r\n"
      "[2024-09-17 08:05:04] Joined [2024-09-17 08:05:05] Next\r\r\n"
      "no prefix\n"
      "[2024-09-17 08:05:06] Unended";
  // Only a leading prefix is dropped, so the second one inside a line stays. A \r\r\n, a bare \n
  // and a missing final line end each close a line.
  const std::vector<std::string> expected = {"First", "Joined [2024-09-17 08:05:05] Next", "no prefix", "Unended"};
  EXPECT_EQ(LogTexts(log), expected);
}

}  // namespace
}  // namespace qotest
