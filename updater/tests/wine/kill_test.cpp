// The updater killed between any two file-system steps of the apply, then run again: nothing is
// lost and nothing is left under a temporary name. Uses the test build of the updater that ends
// itself at a chosen step (exit code 77), so every step is hit exactly.
#include "updater_fixture.h"

#include <cstdio>

#include "common/process/publisher_rule.h"

namespace qoutest {
namespace {

struct StagedFile {
  std::wstring staged;     // below the version folder
  std::wstring installed;  // its destination
  bool olderInstalled;     // an older copy is in place before the update
};

struct KillCase {
  const char* name;
  std::vector<StagedFile> files;
  std::vector<std::string> retired;  // deletion list of the version
  std::vector<std::wstring> retiredInstalled;
};

const std::wstring kProgramTree = L"Program Files\\Quelto Player\\";
const std::wstring kDataTree = L"ProgramData\\Quelto Player\\";

std::vector<KillCase> Cases() {
  return {
      {"data files",
       {{kDataTree + L"music\\a.bin", kData + L"\\music\\a.bin", true},
        {kDataTree + L"music\\b.bin", kData + L"\\music\\b.bin", false},
        {kDataTree + L"c.bin", kData + L"\\c.bin", true},
        {kDataTree + L"tools\\helper.exe", kData + L"\\tools\\helper.exe", true}},
       {},
       {}},
      {"plain program files",
       {{kProgramTree + L"bin\\a.dll", kX86 + L"\\bin\\a.dll", true},
        {kProgramTree + L"bin\\new.dll", kX86 + L"\\bin\\new.dll", false},
        {kProgramTree + L"readme.txt", kX86 + L"\\readme.txt", true}},
       {"Program Files\\Quelto Player\\bin\\old.dll"},
       {kX86 + L"\\bin\\old.dll"}},
      {"executables",
       {{kProgramTree + L"qolauncher.exe", kX86 + L"\\qolauncher.exe", true},
        {kProgramTree + L"tools\\p14.exe", kX86 + L"\\tools\\p14.exe", false},
        {kProgramTree + L"x.exe.config", kX86 + L"\\x.exe.config", true}},
       {},
       {}},
      // Listed for deletion and staged again by the same version: replaced in one step, never
      // deleted first.
      {"retired and staged again",
       {{kProgramTree + L"qolauncher.exe", kX86 + L"\\qolauncher.exe", true},
        {kProgramTree + L"bin\\a.dll", kX86 + L"\\bin\\a.dll", true}},
       {"Program Files/Quelto Player/qolauncher.exe", "Program Files\\Quelto Player\\bin\\old.dll"},
       {kX86 + L"\\bin\\old.dll"}},
  };
}

// A staged launcher is installed only when the updater's publisher signed it: a program the
// build signed stands in for it.
std::string StagedContent(const StagedFile& f) {
  if (!qo::IsPinnedProgram(qotest::Narrow(f.staged))) return "new " + qotest::Narrow(f.staged);
  return qotest::ReadWholeFile(qotest::ProgramFolder() + L"\\qo_recorder.exe").value_or("qo_recorder.exe missing");
}

void Stage(const KillCase& c) {
  ASSERT_TRUE(qotest::ResetMachineState());
  ASSERT_TRUE(qotest::CreateFolders(kX86));
  for (const StagedFile& f : c.files) {
    if (f.olderInstalled) PutFile(f.installed, "old");
    StageFile(L"1.1.3.3", f.staged, StagedContent(f));
  }
  for (const std::wstring& path : c.retiredInstalled)
    PutFile(path, "retired");
  if (!c.retired.empty()) WriteDeletionList("1.1.3.3", c.retired);
  WriteVersionsFile("1.1.3.3\r\n");
  // Resumed by the launcher twice already without progress.
  ASSERT_TRUE(qotest::PutResumeCount(2));
}

// Wherever a run was stopped, the next one settles everything: a run stopped after its last file
// leaves the versions file and the record naming versions with nothing left to count, and the
// next run still settles them.
void ExpectEverythingInPlace(const KillCase& c, const std::string& log) {
  for (const StagedFile& f : c.files)
    EXPECT_EQ(FileContent(f.installed), StagedContent(f)) << qotest::Narrow(f.installed);
  for (const std::wstring& path : c.retiredInstalled)
    EXPECT_FALSE(qotest::PathExists(path)) << qotest::Narrow(path);
  EXPECT_EQ(FilesBelow(kX86, L".tmp"), 0);
  EXPECT_EQ(FilesBelow(kData, L".tmp"), 0);
  EXPECT_EQ(FilesBelow(VersionFolder(L"1.1.3.3")), 0);
  EXPECT_FALSE(qotest::PathExists(kVersionsFile)) << log;
  EXPECT_FALSE(StagingRecordDigestExists()) << log;
  EXPECT_FALSE(qotest::ResumeCount().has_value());
}

class KillTest : public UpdaterMachineTest, public ::testing::WithParamInterface<int> {};

TEST_P(KillTest, KilledAtEveryStepAndRunAgainLosesNothing) {
  const KillCase c = Cases()[static_cast<size_t>(GetParam())];
  SCOPED_TRACE(c.name);
  int step = 1;
  std::string lastLog;
  for (;; ++step) {
    SCOPED_TRACE("stopped at step " + std::to_string(step));
    Stage(c);
    const UpdaterRun stopped = RunSteppedUpdater(step);
    ASSERT_TRUE(stopped.exitCode.has_value());
    lastLog = stopped.log;
    if (*stopped.exitCode == 0) break;  // the run has fewer steps: every one was hit
    ASSERT_EQ(*stopped.exitCode, kSteppedUpdaterStopped);
    // Whatever was installed is still there, old or new, wherever the run stopped.
    for (const StagedFile& f : c.files) {
      if (f.olderInstalled) {
        EXPECT_TRUE(qotest::PathExists(f.installed)) << qotest::Narrow(f.installed);
      }
    }
    // A run killed after it put anything in place made progress: the resumes start again.
    const bool placedOrRetired = stopped.log.find("   --- file is replaced\r") != std::string::npos ||
                                 stopped.log.find(", result(0)\r") != std::string::npos;
    // (Gone once the run got past its settling.)
    const std::optional<DWORD> count = qotest::ResumeCount();
    if (placedOrRetired) {
      EXPECT_TRUE(!count || *count == 0u) << stopped.log;
    } else {
      EXPECT_EQ(count, 2u) << stopped.log;
    }

    const UpdaterRun again = RunSteppedUpdater(0);
    ASSERT_EQ(again.exitCode, 0u);
    ExpectEverythingInPlace(c, again.log);
    if (HasFailure()) break;
  }
  // At least one step per file: the seam really stopped the runs between them.
  EXPECT_GT(step, static_cast<int>(c.files.size()));
  std::printf("%s: stopped at each of %d steps\n", c.name, step - 1);
  // The run that was not stopped did the whole update on its own.
  ExpectEverythingInPlace(c, lastLog);
}

std::string TreeName(const ::testing::TestParamInfo<int>& param) {
  const char* const names[] = {"DataFiles", "PlainProgramFiles", "Executables", "RetiredAndStagedAgain"};
  return names[param.param];
}

INSTANTIATE_TEST_SUITE_P(Trees, KillTest, ::testing::Values(0, 1, 2, 3), TreeName);

}  // namespace
}  // namespace qoutest
