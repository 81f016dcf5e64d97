// The log writer under Wine: bytes on disk, daily files, folders, the second file.
#include <windows.h>

#include <string>

#include "common/log/log.h"
#include "machine_test.h"

namespace {

using commontest::g_fixedTime;

class LogWriter : public commontest::MachineTest {};

// Starts with no data folder at all: the first line must create the whole folder chain, and its
// \r\n reaches the file as \r\r\n.
TEST_F(LogWriter, FirstLineCreatesFoldersAndStoresCrCrLf) {
  ASSERT_FALSE(qotest::PathExists(std::string(qo::kDataFolder)));
  WriteLog("========== Start QueltoLauncher ===============\r\n");
  EXPECT_TRUE(qotest::IsFolder(qotest::Widen(qo::kLogFolder)));
  EXPECT_EQ(LogBytes("Launcher"), "[2024-09-17 08:05:03] ========== Start QueltoLauncher ===============\r\r\n");
}

// Text without a line end is left open, so the next call's prefix follows it on the same line. A
// lone \n is stored as \r\n.
TEST_F(LogWriter, TextWithoutLineEndIsContinuedByTheNextCall) {
  WriteLog("Unable to open registry key (Error Code: 2)");
  WriteLog("next\n");
  WriteLog("last\r\n");
  EXPECT_EQ(LogBytes("Launcher"),
            "[2024-09-17 08:05:03] Unable to open registry key (Error Code: 2)"
            "[2024-09-17 08:05:03] next\r\n"
            "[2024-09-17 08:05:03] last\r\r\n");
}

// Each line's file comes from the same clock reading as its prefix, so the 23:59:59 line and the
// 00:00:00 line go to their own days' files.
TEST_F(LogWriter, LinesAtMidnightGoToTheDayOfTheirPrefix) {
  const qo::LocalTime before{2024, 9, 17, 23, 59, 59};
  const qo::LocalTime after{2024, 9, 18, 0, 0, 0};
  g_fixedTime = before;
  WriteLog("late\r\n");
  g_fixedTime = after;
  WriteLog("early\r\n");
  EXPECT_EQ(LogBytes("Launcher", before), "[2024-09-17 23:59:59] late\r\r\n");
  EXPECT_EQ(LogBytes("Launcher", after), "[2024-09-18 00:00:00] early\r\r\n");
}

// Removed folders are made again on the next line: first after the whole data folder goes, then
// after only the log folder goes. Both WriteLog and WriteThreadLog are exercised.
TEST_F(LogWriter, RemovedFoldersAreMadeAgainByTheNextLine) {
  WriteLog("one\r\n");
  ASSERT_TRUE(qotest::RemoveTree(qotest::kDataFolder));
  WriteLog("two\r\n");
  EXPECT_EQ(LogBytes("Launcher"), "[2024-09-17 08:05:03] two\r\r\n");
  ASSERT_TRUE(qotest::RemoveTree(qotest::Widen(qo::kLogFolder)));
  WriteThreadLog("three\r\n");
  EXPECT_EQ(LogBytes("Launcher"), "[2024-09-17 08:05:03] three\r\r\n");
}

// While another handle holds the day's file without sharing, the WriteThreadLog line goes to the
// Launcher2 file and the WriteLog line appears in neither file.
TEST_F(LogWriter, FileHeldWithoutSharingSendsThreadLinesToTheSecondFile) {
  WriteLog("before\r\n");
  const std::string path = LogPath("Launcher");
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  WriteThreadLog("SockMonitor : Start(1) Count(3)\r\n");
  WriteLog("lost\r\n");
  CloseHandle(held);

  EXPECT_EQ(LogBytes("Launcher2"), "[2024-09-17 08:05:03] SockMonitor : Start(1) Count(3)\r\r\n");
  EXPECT_EQ(LogBytes("Launcher"), "[2024-09-17 08:05:03] before\r\r\n");
  WriteThreadLog("after\r\n");  // the day's own file again once it is free
  EXPECT_EQ(LogBytes("Launcher"), "[2024-09-17 08:05:03] before\r\r\n[2024-09-17 08:05:03] after\r\r\n");
}

// WriteLog and WriteLogF both cut a 5000-character text to kLogLineBufferSize - 1 bytes. The cut
// lines carry no line end, so they sit back to back in the file.
TEST_F(LogWriter, LongTextIsCutToTheLineBuffer) {
  const std::string longText(5000, 'x');
  WriteLog(longText.c_str());
  WriteLogF("%s", longText.c_str());
  const std::string bytes = LogBytes("Launcher");
  const std::size_t lineSize = qo::kLogLineBufferSize - 1;
  ASSERT_EQ(bytes.size(), 2 * lineSize);
  for (const std::size_t start : {std::size_t{0}, lineSize}) {
    const std::string line = bytes.substr(start, lineSize);
    EXPECT_EQ(line.substr(0, 22), "[2024-09-17 08:05:03] ");
    EXPECT_EQ(line.find_first_not_of('x', 22), std::string::npos);
  }
}

// The updater line has no \r\n in its format, so none is added in the Updater file.
TEST_F(LogWriter, FormattedLinesAndTheUpdaterFile) {
  WriteLogF(" Kill Process(%s:%d) ...Success\r\n", "MivoPlayer.exe", 1234);
  qo::AppendLogLineF(qo::Program::Updater, "ProgressBar : %d/%d", 3, 10);
  EXPECT_EQ(LogBytes("Launcher"), "[2024-09-17 08:05:03]  Kill Process(MivoPlayer.exe:1234) ...Success\r\r\n");
  EXPECT_EQ(LogBytes("Updater"), "[2024-09-17 08:05:03] ProgressBar : 3/10");
}

// With the real clock only the prefix length is known, so the check covers the total size, 22
// prefix bytes plus "now\r\r\n", and the text after the prefix.
TEST_F(LogWriter, RealClockWritesTodaysFile) {
  qo::SetLogClock(nullptr);
  WriteLog("now\r\n");
  const auto bytes = qotest::ReadTodayLog("Launcher");
  ASSERT_TRUE(bytes.has_value());
  ASSERT_EQ(bytes->size(), 22u + 6u);
  EXPECT_EQ(bytes->substr(22), "now\r\r\n");
}

}  // namespace
