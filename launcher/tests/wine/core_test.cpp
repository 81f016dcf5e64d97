// The temp-folder clean-up and the updater copy, called directly.
#include <gtest/gtest.h>

#include "launcher_harness.h"
#include "staged_versions.h"
#include "updater_handoff.h"

namespace qoltest {
namespace {

const std::wstring kTemp = L"C:\\Windows\\Temp\\";

class TempCleanUp : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(qotest::ResetMachineState()); }
};

TEST_F(TempCleanUp, OnlyVersionFoldersAreCountedAndMovedAside) {
  for (const wchar_t* folder : {L"1.1.3.3", L"10.20.30.40", L"1..2.3", L"1.1.3", L"1.1.3.3.1", L"1.1.3.3a",
                                L"2.0.0.0_backup"})
    ASSERT_TRUE(qotest::CreateFolders(kTemp + folder));
  ASSERT_TRUE(qotest::WriteWholeFile(kTemp + L"1.1.3.4", "a file"));
  EXPECT_EQ(qol::CountStagedVersions(), 3);

  qol::BackUpStagedVersions();
  for (const wchar_t* moved : {L"1.1.3.3", L"10.20.30.40", L"1..2.3"}) {
    EXPECT_FALSE(qotest::PathExists(kTemp + moved)) << qotest::Narrow(moved);
    EXPECT_TRUE(qotest::IsFolder(kTemp + moved + L"_backup")) << qotest::Narrow(moved);
  }
  for (const wchar_t* kept : {L"1.1.3", L"1.1.3.3.1", L"1.1.3.3a", L"1.1.3.4", L"2.0.0.0_backup"})
    EXPECT_TRUE(qotest::PathExists(kTemp + kept)) << qotest::Narrow(kept);
  EXPECT_EQ(qol::CountStagedVersions(), 0);

  const auto log = LauncherLog();
  EXPECT_EQ(log.front(), "[Query]  START => C:\\Windows\\Temp");
  EXPECT_EQ(log.back(), "[Query] .... END");
  EXPECT_TRUE(LogHas(log, "[Garbage] dir(C:\\Windows\\Temp\\10.20.30.40_backup) is replaced"));
  EXPECT_EQ(LogCount(log, "[Garbage]"), 3);
}

TEST_F(TempCleanUp, ExistingBackupMakesTheRenameFailAndTheFolderStaysCounted) {
  ASSERT_TRUE(qotest::CreateFolders(kTemp + L"1.1.3.3"));
  ASSERT_TRUE(qotest::CreateFolders(kTemp + L"1.1.3.3_backup"));
  qol::BackUpStagedVersions();
  EXPECT_TRUE(qotest::IsFolder(kTemp + L"1.1.3.3"));
  EXPECT_EQ(qol::CountStagedVersions(), 1);
  const auto log = LauncherLog();
  const int fail = LogIndex(log, "[Garbage]--- dir(C:\\Windows\\Temp\\1.1.3.3_backup) is replace FAIL (");
  ASSERT_GE(fail, 0);
  EXPECT_NE(log[fail], "[Garbage]--- dir(C:\\Windows\\Temp\\1.1.3.3_backup) is replace FAIL (0)");
}

struct CopyCase {
  const char* name;
  const char* x86;        // content of the installed updater, nullptr: none
  const char* programs;   // content under C:\Program Files, nullptr: none
  const char* present;    // content already in C:\Windows\Temp, nullptr: none
  const char* expected;   // content in C:\Windows\Temp afterwards, nullptr: none
  const char* logLine;
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class UpdaterCopy : public TempCleanUp, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(UpdaterCopy, FillsTheTempCopy) {
  const CopyCase& c = GetParam();
  const std::wstring x86 = std::wstring(qotest::kProgramFolderX86) + L"\\Patchrun.exe";
  const std::wstring programs = std::wstring(qotest::kProgramFolder) + L"\\Patchrun.exe";
  const std::wstring temp = kTemp + L"Patchrun.exe";
  const struct {
    const char* content;
    const std::wstring& path;
  } placed[] = {{c.x86, x86}, {c.programs, programs}, {c.present, temp}};
  for (const auto& file : placed) {
    if (file.content) {
      ASSERT_TRUE(qotest::WriteWholeFile(file.path, file.content));
    }
  }

  qol::CopyUpdaterToTemp();
  const auto copy = qotest::ReadWholeFile(temp);
  if (c.expected) {
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(*copy, c.expected);
  } else {
    EXPECT_FALSE(copy.has_value());
  }
  const auto log = LauncherLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Try Copy Patchrun.exe to C:\\Windows\\Temp ");
  EXPECT_EQ(log[1], c.logLine);
}

const std::string kBig(5000, 'u');  // more than two 2048-byte blocks

const CopyCase kCopyCases[] = {
    {"present_and_older", "new updater", nullptr, "old updater", "old updater", " - Already file is exist!!"},
    {"x86_first", "x86 updater", "other updater", nullptr, "x86 updater", " - Copy success "},
    {"only_program_files", nullptr, "program files updater", nullptr, "program files updater", " - Copy success "},
    {"zero_bytes", "", nullptr, nullptr, "", " - Copy success "},
    {"several_blocks", kBig.c_str(), nullptr, nullptr, kBig.c_str(), " - Copy success "},
    {"none", nullptr, nullptr, nullptr, nullptr, " - Copy fail - not exist "},
};

INSTANTIATE_TEST_SUITE_P(Cases, UpdaterCopy, ::testing::ValuesIn(kCopyCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

class UpdaterStart : public TempCleanUp {
 protected:
  void TearDown() override {
    SetEnvironmentVariableW(L"COMSPEC", nullptr);
    DeleteFileW(recorderLog_.c_str());
  }
  std::wstring recorderLog_;
};

TEST_F(UpdaterStart, StartsTheTempCopyWithoutArguments) {
  ASSERT_TRUE(qotest::CopyFileTo(BinPath(L"qo_recorder.exe"), kTemp + L"Patchrun.exe"));
  recorderLog_ = kTemp + L"Patchrun.exe.log";
  DeleteFileW(recorderLog_.c_str());
  qol::StartUpdater();
  EXPECT_TRUE(LogHas(LauncherLog(), "Create Process Success ... "));
  for (int i = 0; i < 50 && !qotest::PathExists(recorderLog_); ++i) Sleep(100);
  EXPECT_EQ(qotest::ReadWholeFile(recorderLog_).value_or(""), "C:\\Windows\\Temp\\Patchrun.exe\n");
}

TEST_F(UpdaterStart, FailedCreationFallsBackToTheCommandInterpreter) {
  // Not a program: the direct start fails, the interpreter (a recorder here) gets "/c cmd /c path".
  ASSERT_TRUE(qotest::WriteWholeFile(kTemp + L"Patchrun.exe", "not a program"));
  const std::wstring interpreter = qotest::MakeScratchFolder(L"comspec") + L"\\interp.exe";
  ASSERT_TRUE(qotest::CopyFileTo(BinPath(L"qo_recorder.exe"), interpreter));
  recorderLog_ = interpreter + L".log";
  SetEnvironmentVariableW(L"COMSPEC", interpreter.c_str());
  qol::StartUpdater();
  const auto log = LauncherLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Create Process failed ... code(", 0), 0u) << log[0];
  const std::string recorded = qotest::ReadWholeFile(recorderLog_).value_or("");
  EXPECT_NE(recorded.find("cmd /c C:\\Windows\\Temp\\Patchrun.exe"), std::string::npos) << recorded;
}

TEST_F(UpdaterStart, NoTempCopyStartsNothing) {
  qol::StartUpdater();
  EXPECT_TRUE(LauncherLog().empty());
}

}  // namespace
}  // namespace qoltest
