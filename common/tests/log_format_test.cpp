/*
 * Pins the pure text rules of the log: the 22-character time prefix, the daily file name built
 * from folder, program prefix and date, and the cutting of prefix plus text to the line buffer.
 * Every case passes its LocalTime directly, so no clock reading takes part, and each expected
 * string can be checked by hand.
 */
#include "common/log/log_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qo::LocalTime;

// Each prefix is a bracket, 19 characters of date and time, a bracket and a blank. The year uses
// %4d, so a three-digit year gets a leading blank, while the other fields are zero-padded.
TEST(LogPrefix, PadsEveryFieldButTheYear) {
  struct Case {
    LocalTime time;
    const char* expected;
  } const cases[] = {
      {{2024, 9, 17, 8, 5, 3}, "[2024-09-17 08:05:03] "},
      {{2024, 12, 31, 23, 59, 59}, "[2024-12-31 23:59:59] "},
      {{2025, 1, 1, 0, 0, 0}, "[2025-01-01 00:00:00] "},
      {{999, 1, 2, 3, 4, 5}, "[ 999-01-02 03:04:05] "},  // %4d pads with a blank
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qo::FormatLogPrefix(c.time), c.expected);
  }
  EXPECT_EQ(qo::FormatLogPrefix({2024, 9, 17, 8, 5, 3}).size(), 22u);
}

TEST(LogFileName, DailyPatternsOfBothPrograms) {
  const char* folder = "C:\\ProgramData\\Quelto Player\\Logs\\";
  struct Case {
    const char* prefix;
    LocalTime time;
    const char* expected;
  } const cases[] = {
      {"Launcher", {2024, 9, 17, 8, 5, 3}, "C:\\ProgramData\\Quelto Player\\Logs\\Launcher_20240917.txt"},
      {"Launcher2", {2024, 9, 17, 8, 5, 3}, "C:\\ProgramData\\Quelto Player\\Logs\\Launcher2_20240917.txt"},
      {"Updater", {2025, 1, 1, 0, 0, 0}, "C:\\ProgramData\\Quelto Player\\Logs\\Updater_20250101.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qo::DailyLogFileName(folder, c.prefix, c.time), c.expected);
  }
}

TEST(LogFileName, DateComesFromTheSameReadingAsThePrefix) {
  // A line at 23:59:59 and one at 00:00:00 go to two files.
  const LocalTime before{2024, 9, 17, 23, 59, 59};
  const LocalTime after{2024, 9, 18, 0, 0, 0};
  EXPECT_NE(qo::DailyLogFileName("L\\", "Updater", before), qo::DailyLogFileName("L\\", "Updater", after));
  EXPECT_EQ(qo::DailyLogFileName("L\\", "Updater", after), "L\\Updater_20240918.txt");
}

// A 300-character folder overflows the name buffer, and the result is cut to
// kLogFileNameBufferSize - 1 characters, leaving room for the terminating zero.
TEST(LogFileName, NeverLongerThanItsBuffer) {
  const std::string folder(300, 'x');
  EXPECT_EQ(qo::DailyLogFileName(folder, "Launcher", {2024, 9, 17, 0, 0, 0}).size(), qo::kLogFileNameBufferSize - 1);
}

TEST(LogLine, PrefixThenTextUnchanged) {
  const LocalTime t{2024, 9, 17, 8, 5, 3};
  EXPECT_EQ(qo::AssembleLogLine(t, "Hello\r\n"), "[2024-09-17 08:05:03] Hello\r\n");
  EXPECT_EQ(qo::AssembleLogLine(t, ""), "[2024-09-17 08:05:03] ");
  EXPECT_EQ(qo::AssembleLogLine(t, "no end"), "[2024-09-17 08:05:03] no end");
}

// The line buffer holds 1024 bytes: 22 of prefix, 1001 of text and one zero. So 1001 characters is
// the most text kept whole, and in each case the prefix survives the cut intact.
TEST(LogLine, LongTextIsCutToTheLineBuffer) {
  const LocalTime t{2024, 9, 17, 8, 5, 3};
  struct Case {
    std::size_t textLength;
    std::size_t expectedLength;
  } const cases[] = {
      {1001, 1023},  // fits exactly: 22 + 1001 + zero = 1024
      {1000, 1022},
      {1002, 1023},  // one byte too many: cut
      {5000, 1023},
  };
  for (const Case& c : cases) {
    const std::string text(c.textLength, 'a');
    const std::string line = qo::AssembleLogLine(t, text);
    EXPECT_EQ(line.size(), c.expectedLength) << c.textLength;
    EXPECT_EQ(line.substr(0, 22), "[2024-09-17 08:05:03] ");
    EXPECT_EQ(line.find_first_not_of('a', 22), std::string::npos);
  }
}

}  // namespace
