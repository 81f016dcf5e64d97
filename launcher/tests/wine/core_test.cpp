// The temp-folder clean-up and the updater copy, called directly.
#include <gtest/gtest.h>

#include <vector>

#include "common/paths/staging_paths.h"
#include "common/staging/staging_record_store.h"
#include "launcher_harness.h"
#include "staged_versions.h"
#include "updater_handoff.h"

namespace qol::test {
namespace {

const std::wstring kTemp = L"C:\\Windows\\Temp\\";
const std::wstring kInstalledUpdater = std::wstring(qotest::kProgramFolderX86) + L"\\Patchrun.exe";

class TempCleanUp : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(qotest::ResetMachineState()); }
};

TEST_F(TempCleanUp, OnlyVersionFoldersAreCountedAndMovedAside) {
  for (const wchar_t* folder :
       {L"1.1.3.3", L"10.20.30.40", L"1..2.3", L"1.1.3", L"1.1.3.3.1", L"1.1.3.3a", L"2.0.0.0_backup"})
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

// What the staging record says about the copy in C:\Windows\Temp.
enum class Recorded { No, Yes, YesButNotTheStoredRecord };

struct CopyCase {
  const char* name;
  const char* x86;       // content of the installed updater, nullptr: none
  const char* programs;  // content under C:\Program Files, nullptr: none
  const char* present;   // content already in C:\Windows\Temp, nullptr: none
  Recorded recorded;     // the present content as the staging record's updater copy
  const char* expected;  // content in C:\Windows\Temp afterwards, nullptr: none
  std::vector<std::string> logLines;
};

void PrintTo(const CopyCase& c, std::ostream* os) {
  *os << c.name;
}

// The staging record naming `content` as the updater copy, as the update client stores it; with
// `stored` false the file is changed afterwards, so that it no longer has the stored digest.
void RecordUpdaterCopy(const char* content, bool stored) {
  qo::StagingRecord record;
  record.SetUpdater(qo::Sha256Of(content));
  DWORD error = 0;
  ASSERT_TRUE(qo::StoreStagingRecord(record, error)) << error;
  if (!stored) {
    ASSERT_TRUE(qotest::WriteWholeFile(std::wstring(qo::kStagingRecordFileW), record.Text() + "\r\n"));
  }
}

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
  if (c.recorded != Recorded::No) RecordUpdaterCopy(c.present, c.recorded == Recorded::Yes);

  qol::CopyUpdaterToTemp();
  const auto copy = qotest::ReadWholeFile(temp);
  if (c.expected) {
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(*copy, c.expected);
  } else {
    EXPECT_FALSE(copy.has_value());
  }
  std::vector<std::string> expectedLog = {"Try Copy Patchrun.exe to C:\\Windows\\Temp "};
  expectedLog.insert(expectedLog.end(), c.logLines.begin(), c.logLines.end());
  EXPECT_EQ(LauncherLog(), expectedLog);
}

const std::string kBig(5000, 'u');  // more than two 2048-byte blocks
constexpr char kExists[] = " - Already file is exist!!";
constexpr char kUnknown[] = " - Unknown file, replaced by the installed updater";
constexpr char kCopied[] = " - Copy success ";

const CopyCase kCopyCases[] = {
    {"x86_first", "x86 updater", "other updater", nullptr, Recorded::No, "x86 updater", {kCopied}},
    {"only_program_files", nullptr, "program files updater", nullptr, Recorded::No, "program files updater", {kCopied}},
    {"zero_bytes", "", nullptr, nullptr, Recorded::No, "", {kCopied}},
    {"several_blocks", kBig.c_str(), nullptr, nullptr, Recorded::No, kBig.c_str(), {kCopied}},
    {"none", nullptr, nullptr, nullptr, Recorded::No, nullptr, {" - Copy fail - not exist "}},
    // A copy already there is used unchanged only when it is known...
    {"present_recorded_and_older", "new updater", nullptr, "old updater", Recorded::Yes, "old updater", {kExists}},
    {"present_as_installed", "new updater", nullptr, "new updater", Recorded::No, "new updater", {kExists}},
    {"present_as_installed_in_program_files",
     nullptr,
     "new updater",
     "new updater",
     Recorded::No,
     "new updater",
     {kExists}},
    // ...anything else is replaced by the installed updater.
    {"present_unknown", "new updater", nullptr, "planted", Recorded::No, "new updater", {kUnknown, kCopied}},
    {"present_recorded_by_an_altered_record",
     "new updater",
     nullptr,
     "planted",
     Recorded::YesButNotTheStoredRecord,
     "new updater",
     {kUnknown, kCopied}},
    {"present_as_the_other_installed_one",
     "x86 updater",
     "program files updater",
     "program files updater",
     Recorded::No,
     "x86 updater",
     {kUnknown, kCopied}},
    {"present_unknown_and_none_installed",
     nullptr,
     nullptr,
     "planted",
     Recorded::No,
     nullptr,
     {kUnknown, " - Copy fail - not exist "}},
};

INSTANTIATE_TEST_SUITE_P(Cases, UpdaterCopy, ::testing::ValuesIn(kCopyCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

class UpdaterStart : public TempCleanUp {
 protected:
  void TearDown() override {
    SetEnvironmentVariableW(L"COMSPEC", nullptr);
    DeleteFileW(m_recorderLog.c_str());
  }
  // The copy (and the installed updater) hold `program`; it is started under `pin`, or refused
  // with the log line that begins with `refusedLine`.
  void ExpectCopyStartedOrRefused(const std::string& program, const qo::PublisherPin& pin, const char* refusedLine) {
    ASSERT_TRUE(qotest::ResetMachineState());
    ASSERT_TRUE(qotest::WriteWholeFile(kTemp + L"Patchrun.exe", program));
    ASSERT_TRUE(qotest::WriteWholeFile(kInstalledUpdater, program));
    m_recorderLog = kTemp + L"Patchrun.exe.log";
    DeleteFileW(m_recorderLog.c_str());

    const bool started = qol::StartUpdater(pin);
    const auto log = LauncherLog();
    ASSERT_FALSE(log.empty());
    if (!refusedLine) {
      EXPECT_TRUE(started) << log.back();
      EXPECT_EQ(log.back(), "Create Process Success ... ");
      // Its note, before the next case starts from a clean machine.
      qotest::WaitUntil([&] { return qotest::PathExists(m_recorderLog); }, 5000, 100);
      EXPECT_TRUE(qotest::PathExists(m_recorderLog));
      return;
    }
    EXPECT_FALSE(started);
    EXPECT_EQ(log.back().rfind(refusedLine, 0), 0u) << log.back();
    EXPECT_FALSE(qotest::PathExists(m_recorderLog)) << "started although not ours";
  }
  std::wstring m_recorderLog;
};

TEST_F(UpdaterStart, StartsTheTempCopyWithoutArguments) {
  ASSERT_TRUE(qotest::CopyFileTo(BinPath(L"qo_recorder.exe"), kTemp + L"Patchrun.exe"));
  ASSERT_TRUE(qotest::CopyFileTo(BinPath(L"qo_recorder.exe"), kInstalledUpdater));
  m_recorderLog = kTemp + L"Patchrun.exe.log";
  DeleteFileW(m_recorderLog.c_str());
  EXPECT_TRUE(qol::StartUpdater());
  EXPECT_TRUE(LogHas(LauncherLog(), "Create Process Success ... "));
  qotest::WaitUntil([&] { return qotest::PathExists(m_recorderLog); }, 5000, 100);
  EXPECT_EQ(qotest::ReadWholeFile(m_recorderLog).value_or(""), "C:\\Windows\\Temp\\Patchrun.exe\n");
}

TEST_F(UpdaterStart, FailedCreationFallsBackToTheCommandInterpreter) {
  // Not a program: the direct start fails, the interpreter (a recorder here) gets "/c cmd /c path".
  ASSERT_TRUE(qotest::WriteWholeFile(kTemp + L"Patchrun.exe", "not a program"));
  ASSERT_TRUE(qotest::WriteWholeFile(kInstalledUpdater, "not a program"));
  const std::wstring interpreter = qotest::MakeScratchFolder(L"comspec") + L"\\interp.exe";
  ASSERT_TRUE(qotest::CopyFileTo(BinPath(L"qo_recorder.exe"), interpreter));
  m_recorderLog = interpreter + L".log";
  SetEnvironmentVariableW(L"COMSPEC", interpreter.c_str());
  qol::StartUpdater();
  const auto log = LauncherLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Create Process failed ... code(", 0), 0u) << log[0];
  const std::string recorded = qotest::ReadWholeFile(m_recorderLog).value_or("");
  EXPECT_NE(recorded.find("cmd /c C:\\Windows\\Temp\\Patchrun.exe"), std::string::npos) << recorded;
}

TEST_F(UpdaterStart, NoTempCopyStartsNothing) {
  EXPECT_FALSE(qol::StartUpdater());
  EXPECT_TRUE(LauncherLog().empty());
}

// The check at the start, too: what was put there after the copy step is not started.
TEST_F(UpdaterStart, OnlyAKnownCopyThatNobodyCanChangeIsStarted) {
  ASSERT_TRUE(qotest::CopyFileTo(BinPath(L"qo_recorder.exe"), kTemp + L"Patchrun.exe"));
  m_recorderLog = kTemp + L"Patchrun.exe.log";
  DeleteFileW(m_recorderLog.c_str());
  ASSERT_TRUE(qotest::WriteWholeFile(kInstalledUpdater, "the installed updater"));
  EXPECT_FALSE(qol::StartUpdater());
  EXPECT_EQ(LauncherLog(), std::vector<std::string>{"Unknown updater, not started ... "});

  ASSERT_TRUE(qotest::CopyFileTo(BinPath(L"qo_recorder.exe"), kInstalledUpdater));
  HANDLE writer = CreateFileW((kTemp + L"Patchrun.exe").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(qol::StartUpdater());
  CloseHandle(writer);
  EXPECT_EQ(LauncherLog().back(), "Updater copy cannot be checked ... code(32)");
  EXPECT_FALSE(qotest::PathExists(m_recorderLog)) << "started although unknown or open for writing";
}

// The check at the start holds the copy open from the signature check to the start: a copy that
// came after the copy step is started only when the pinned publisher signed it, even when the
// installed updater is the very same file.
TEST_F(UpdaterStart, OnlyACopySignedByThePinnedPublisherIsStarted) {
  const qo::PublisherPin ours = qo::PublisherPin::OfFile(BinPath(L"qo_recorder.exe"));
  const qo::PublisherPin unsignedPin =
      qo::PublisherPin::OfFile(BinPath(L"publisher_fixtures\\qo_recorder_unsigned.exe"));
  ASSERT_FALSE(ours.IsOff());
  ASSERT_TRUE(unsignedPin.IsOff());
  const struct {
    const char* name;
    const qo::PublisherPin& pin;
    const wchar_t* program;
    bool oneByteChanged;
    const char* refusedLine;  // nullptr: started
  } cases[] = {
      {"ours", ours, L"publisher_fixtures\\qo_recorder_resigned.exe", false, nullptr},
      {"one byte changed", ours, L"qo_recorder.exe", true,
       "Not our publisher's updater, not started (signature broken, code 0x80096010) ... "},
      {"unsigned", ours, L"publisher_fixtures\\qo_recorder_unsigned.exe", false,
       "Not our publisher's updater, not started (not signed, code 0x800B0100) ... "},
      {"other publisher", ours, L"publisher_fixtures\\qo_recorder_other.exe", false,
       "Not our publisher's updater, not started (other signer, code 0x"},
      // An unsigned launcher (a developer build) keeps the rule without signatures.
      {"unsigned by an unsigned launcher", unsignedPin, L"publisher_fixtures\\qo_recorder_unsigned.exe", false,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto program = qotest::ReadWholeFile(BinPath(c.program));
    ASSERT_TRUE(program.has_value());
    if (c.oneByteChanged) (*program)[program->size() / 2] ^= 0x01;
    ExpectCopyStartedOrRefused(*program, c.pin, c.refusedLine);
  }
}

// With the build's test root trusted, the pin is our publisher's name under it: a copy signed by
// the next certificate starts; our name from another root, or another name under it, does not.
TEST_F(UpdaterStart, UnderATrustedRootOurPublishersNextCertificateIsStarted) {
  const qotest::TrustedRoot root(qotest::TestRootPath());
  ASSERT_TRUE(root.Trusted());
  const qo::PublisherPin ours = qo::PublisherPin::OfFile(BinPath(L"qo_recorder.exe"));
  const struct {
    const char* name;
    const wchar_t* program;
    const char* refusedLine;  // nullptr: started
  } cases[] = {
      {"renewed", L"publisher_fixtures\\qo_recorder_renewed.exe", nullptr},
      {"same name, untrusted root", L"publisher_fixtures\\qo_recorder_lookalike.exe",
       "Not our publisher's updater, not started (chain not trusted, code 0x800B0109) ... "},
      {"other subject, trusted root", L"publisher_fixtures\\qo_recorder_other_subject.exe",
       "Not our publisher's updater, not started (other signer, code 0x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto program = qotest::ReadWholeFile(BinPath(c.program));
    ASSERT_TRUE(program.has_value());
    ExpectCopyStartedOrRefused(*program, ours, c.refusedLine);
  }
}

}  // namespace
}  // namespace qol::test
