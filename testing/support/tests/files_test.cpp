/*
 * Tests the whole-file and path helpers in a per-test scratch folder. Bytes written come back
 * unchanged, and narrow and wide paths reach the same file. A missing file reads as nullopt, and
 * RemoveTree clears a tree even with read-only and hidden entries in it.
 */
#include <gtest/gtest.h>

#include "test_support.h"

namespace qotest {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void TearDown() override { RemoveTree(m_folder); }
  // The folder is made as each test object is built, so every test starts with it in place;
  // TearDown removes it again.
  const std::wstring m_folder = MakeScratchFolder(L"files");
};

TEST_F(FilesTest, WholeFileKeepsEveryByte) {
  // The explicit length keeps everything past the embedded NUL, which the pointer-only constructor
  // would cut off; 17 is the literal's 16 characters plus its closing zero.
  const std::string bytes("line\r\r\nnul\0end\n\xff", 17);
  // The folders new and sub do not exist yet, so the write has to create them on the way.
  const std::wstring path = m_folder + L"\\new\\sub\\data.bin";
  ASSERT_TRUE(WriteWholeFile(path, bytes));
  EXPECT_EQ(ReadWholeFile(path), bytes);

  ASSERT_TRUE(WriteWholeFile(path, "short"));
  EXPECT_EQ(ReadWholeFile(path), "short") << "a rewrite replaces the old content";
}

TEST_F(FilesTest, NarrowPathsNameTheSameFiles) {
  const std::string path = Narrow(m_folder) + "\\narrow.txt";
  ASSERT_TRUE(WriteWholeFile(path, "x"));
  EXPECT_TRUE(PathExists(Widen(path)));
  EXPECT_EQ(ReadWholeFile(Widen(path)), "x");
}

TEST_F(FilesTest, MissingFileReadsAsNothing) {
  EXPECT_EQ(ReadWholeFile(m_folder + L"\\missing.txt"), std::nullopt);
  EXPECT_FALSE(PathExists(m_folder + L"\\missing.txt"));
}

TEST_F(FilesTest, RemoveTreeTakesReadOnlyAndHiddenEntries) {
  const std::wstring tree = m_folder + L"\\tree";
  ASSERT_TRUE(WriteWholeFile(tree + L"\\a\\b\\deep.txt", "1"));
  ASSERT_TRUE(WriteWholeFile(tree + L"\\locked.txt", "2"));
  SetFileAttributesW((tree + L"\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW((tree + L"\\a").c_str(), FILE_ATTRIBUTE_HIDDEN);

  EXPECT_TRUE(RemoveTree(tree));
  EXPECT_FALSE(PathExists(tree));
  EXPECT_TRUE(IsFolder(m_folder)) << "only the named tree goes";
  EXPECT_TRUE(RemoveTree(tree)) << "a missing path counts as removed";
}

}  // namespace
}  // namespace qotest
