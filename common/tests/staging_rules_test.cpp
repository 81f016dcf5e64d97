// Plain rules of the staging area: versions-file lines, path limits, the resume record.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/path_limits.h"
#include "common/staging_paths.h"
#include "common/version_line.h"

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

class ResumeRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = (std::filesystem::temp_directory_path() / "qo_resume_record_test.txt").string();
    std::filesystem::remove(m_path);
  }
  void TearDown() override { std::filesystem::remove(m_path); }
  void Write(const std::string& bytes) {
    std::FILE* f = std::fopen(m_path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string Read() {
    std::string bytes(64, '\0');
    std::FILE* f = std::fopen(m_path.c_str(), "rb");
    if (f == nullptr) return "<none>";
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    return bytes;
  }
  std::string m_path;
};

TEST_F(ResumeRecord, MissingIsNoneAndCountsRoundTrip) {
  EXPECT_FALSE(qo::ReadResumeCount(m_path.c_str()).has_value());
  ASSERT_TRUE(qo::WriteResumeCount(0, m_path.c_str()));
  EXPECT_EQ(Read(), "0\r\n");
  EXPECT_EQ(qo::ReadResumeCount(m_path.c_str()), 0);
  ASSERT_TRUE(qo::WriteResumeCount(2, m_path.c_str()));
  EXPECT_EQ(Read(), "2\r\n");
  EXPECT_EQ(qo::ReadResumeCount(m_path.c_str()), 2);
}

TEST_F(ResumeRecord, UnreadableCountsAreZeroAndEmptyIsNone) {
  const struct {
    const char* bytes;
    std::optional<int> count;
  } cases[] = {{"", std::nullopt}, {"x\r\n", 0}, {"-4\r\n", 0}, {"3", 3}, {"7\n", 7}};
  for (const auto& c : cases) {
    Write(c.bytes);
    EXPECT_EQ(qo::ReadResumeCount(m_path.c_str()), c.count) << "[" << c.bytes << "]";
  }
}

}  // namespace
