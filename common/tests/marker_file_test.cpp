// The file side of the marker rule: fopen in text mode, a 256-byte read buffer.
#include "common/paths/staging_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "scratch_file_test.h"

namespace {

using MarkerFile = commontest::ScratchFileTest;

// Only the first line is read, with its \n dropped, and ReadMarkerNumber parses that same line.
TEST_F(MarkerFile, FirstLineWithoutItsLineEnd) {
  Write("1234\n5678\n");
  std::string line;
  ASSERT_TRUE(qo::ReadMarkerLine(m_path.c_str(), line));
  EXPECT_EQ(line, "1234");
  EXPECT_EQ(qo::ReadMarkerNumber(m_path.c_str()), 1234);
}

// A missing file and an empty file both give no line and number 0, and a failed read still clears
// the output string.
TEST_F(MarkerFile, MissingOrEmptyFileGivesNoLineAndZero) {
  std::string line = "stale";
  EXPECT_FALSE(qo::ReadMarkerLine(m_path.c_str(), line));
  EXPECT_EQ(line, "");
  EXPECT_EQ(qo::ReadMarkerNumber(m_path.c_str()), 0);
  Write("");
  EXPECT_FALSE(qo::ReadMarkerLine(m_path.c_str(), line));
  EXPECT_EQ(qo::ReadMarkerNumber(m_path.c_str()), 0);
}

// The 256-byte buffer gives at most 255 characters per read. NextRaw keeps the second piece's \n,
// Next drops it, and the trailing blank line reads as "" before the end of the file.
TEST_F(MarkerFile, LongLineArrivesIn255CharacterPieces) {
  Write(std::string(300, '7') + "\n1.1.3.3\n\n");
  qo::MarkerLineReader reader(m_path.c_str());
  ASSERT_TRUE(reader.IsOpen());
  std::string piece;
  ASSERT_TRUE(reader.NextRaw(piece));
  EXPECT_EQ(piece, std::string(255, '7'));
  ASSERT_TRUE(reader.NextRaw(piece));
  EXPECT_EQ(piece, std::string(45, '7') + "\n");
  ASSERT_TRUE(reader.Next(piece));
  EXPECT_EQ(piece, "1.1.3.3");
  ASSERT_TRUE(reader.Next(piece));
  EXPECT_EQ(piece, "");
  EXPECT_FALSE(reader.Next(piece));
}

TEST(MarkerReader, NotOpenReadsNothing) {
  qo::MarkerLineReader reader("/nonexistent/qo/none.txt");
  EXPECT_FALSE(reader.IsOpen());
  std::string line;
  EXPECT_FALSE(reader.NextRaw(line));
}

TEST(StagingPaths, VersionFolderAndDeletionList) {
  EXPECT_EQ(qo::VersionFolderPath("1.1.3.3"), "C:\\Windows\\Temp\\1.1.3.3");
  EXPECT_EQ(qo::DeletionListPath("1.1.3.3"), "C:\\Windows\\Temp\\mz_1.1.3.3_deletes.txt");
}

}  // namespace
