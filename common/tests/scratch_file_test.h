// Base of the native tests of the file-reading rules: one scratch file in the system's temporary
// folder, named after the running test so that tests in parallel processes never share it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace commontest {

class ScratchFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    m_path = (std::filesystem::temp_directory_path() /
              ("qo_" + std::string(test->test_suite_name()) + "_" + test->name() + ".txt"))
                 .string();
    std::filesystem::remove(m_path);
  }
  void TearDown() override { std::filesystem::remove(m_path); }

  // Replaces the file with exactly these bytes.
  void Write(const std::string& bytes) {
    std::FILE* file = std::fopen(m_path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  // The file's bytes; "<none>" when there is no file.
  std::string Read() const {
    std::FILE* file = std::fopen(m_path.c_str(), "rb");
    if (file == nullptr) return "<none>";
    std::string bytes;
    char buffer[256];
    for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      bytes.append(buffer, read);
    std::fclose(file);
    return bytes;
  }

  std::string m_path;
};

}  // namespace commontest
