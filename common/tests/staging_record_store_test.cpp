// Held files, the stored staging record and the record of a hand-made staging area, against
// Wine's file system and registry.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/files/held_file.h"
#include "common/base/registry_keys.h"
#include "common/staging/staged_tree_record.h"
#include "common/staging/staging_record_store.h"
#include "common/base/win_handle.h"
#include "machine_test.h"
#include "testing/support/processes.h"
#include "testing/support/registry.h"
#include "testing/support/wait.h"

namespace {

using qo::HeldFile;

// The temporary folder with a trailing backslash, which starts every scratch and staging path
// below.
const std::wstring kTemp = std::wstring(qo::kTempFolderW) + L"\\";
// Scratch files are named as staging entries, so that resetting the machine state clears them.
const std::wstring kScratch = kTemp + L"mz_test_";

// Opens an existing file for writing while sharing read, write and delete, so a sharing failure
// means the current holder refuses writers. The returned handle tests false when the open fails.
qo::UniqueHandle OpenForWritingElsewhere(const std::wstring& path) {
  return qo::UniqueHandle(CreateFileW(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
}

class HeldFileTest : public commontest::MachineTest {};

TEST_F(HeldFileTest, DigestAndContentAreReadFromTheStartEachTime) {
  const std::string content = std::string(70000, 'q') + "end";  // more than one read block
  const std::wstring path = kScratch + L"held.bin";
  ASSERT_TRUE(qotest::WriteWholeFile(path, content));
  const HeldFile file = HeldFile::Open(path);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.OpenError(), 0u);
  EXPECT_EQ(file.Digest(), qo::Sha256Of(content));
  EXPECT_EQ(file.ReadAll(), content);
  // If a read went on from the previous position instead of the start, this second digest would
  // cover no bytes and differ from the first.
  EXPECT_EQ(file.Digest(), qo::Sha256Of(content));
}

TEST_F(HeldFileTest, NobodyWritesRenamesOrDeletesAHeldFile) {
  const std::wstring path = kScratch + L"held.bin";
  ASSERT_TRUE(qotest::WriteWholeFile(path, "checked"));
  {
    const HeldFile held = HeldFile::Open(path);
    ASSERT_TRUE(held.IsOpen());
    EXPECT_FALSE(OpenForWritingElsewhere(path));
    // GetLastError is read right after the failed open, before any other call can change it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_FALSE(MoveFileW(path.c_str(), (kScratch + L"moved.bin").c_str()));
    // Readers are welcome: a program is started from a held file.
    EXPECT_EQ(qotest::ReadWholeFile(path), "checked");
  }
  EXPECT_TRUE(DeleteFileW(path.c_str())) << "released with the object";
}

TEST_F(HeldFileTest, WhatCannotBeHeld) {
  const std::wstring path = kScratch + L"written.bin";
  ASSERT_TRUE(qotest::WriteWholeFile(path, "x"));
  const qo::UniqueHandle writer = OpenForWritingElsewhere(path);
  ASSERT_TRUE(writer);
  const HeldFile written = HeldFile::Open(path);
  EXPECT_FALSE(written.IsOpen());
  // A file open for writing elsewhere cannot be held. The open error is kept, the file is not
  // reported as missing, and no digest is given.
  EXPECT_EQ(written.OpenError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(written.IsMissing());
  EXPECT_FALSE(written.Digest().has_value());

  const HeldFile missing = HeldFile::Open(kScratch + L"missing.bin");
  EXPECT_TRUE(missing.IsMissing());
  // A missing parent folder also counts as missing.
  EXPECT_TRUE(HeldFile::Open(kScratch + L"folder\\missing.bin").IsMissing());
  // The folder itself, opened through the narrow-string overload, is neither open nor missing.
  const HeldFile folder = HeldFile::Open(std::string(qo::kTempFolder));
  EXPECT_FALSE(folder.IsOpen());
  EXPECT_FALSE(folder.IsMissing());
}

TEST_F(HeldFileTest, MoveToMovesTheHeldFileAndNeverReplaces) {
  const std::wstring source = kTemp + L"1.1.3.3\\staged.dll";
  const std::wstring taken = kScratch + L"taken.dll";
  const std::wstring target = kTemp + L"2.0.0.0\\installed\\staged.dll";
  ASSERT_TRUE(qotest::WriteWholeFile(source, "staged"));
  ASSERT_TRUE(qotest::WriteWholeFile(taken, "in use"));
  ASSERT_TRUE(qotest::CreateFolders(kTemp + L"2.0.0.0\\installed"));

  // Opened with the ReadAndMove use. MoveTo refuses a name that is already taken and leaves its
  // bytes alone, then moves the file to a free name, after which the source path is gone.
  const HeldFile held = HeldFile::Open(source, HeldFile::Use::ReadAndMove);
  ASSERT_TRUE(held.IsOpen());
  EXPECT_FALSE(held.MoveTo(taken));
  EXPECT_EQ(qotest::ReadWholeFile(taken), "in use");
  ASSERT_TRUE(held.MoveTo(target)) << GetLastError();
  EXPECT_FALSE(qotest::PathExists(source));
  EXPECT_EQ(qotest::ReadWholeFile(target), "staged");
}

class StoredRecord : public commontest::MachineTest {
 protected:
  // One version with one file, a deletion list and an updater digest equal to that file's digest.
  static qo::StagingRecord Sample() {
    qo::StagingRecord record;
    record.AddVersion("1.1.3.3");
    record.AddFile("1.1.3.3", "Program Files\\Quelto Player\\Patchrun.exe", qo::Sha256Of("updater"));
    record.SetDeletionList("1.1.3.3", qo::Sha256Of("list"));
    record.SetUpdater(qo::Sha256Of("updater"));
    return record;
  }
  // The sample with a second version: another record to store over it.
  static qo::StagingRecord Later() {
    qo::StagingRecord record = Sample();
    record.AddVersion("1.1.4.0");
    record.AddFile("1.1.4.0", "ProgramData\\Quelto Player\\b.txt", qo::Sha256Of("b"));
    return record;
  }
  static std::optional<std::wstring> RegistryValue() {
    // Reads the stored value, the text of a digest, from the machine key.
    return qotest::ReadRegistryString(HKEY_LOCAL_MACHINE, qotest::kMachineKey, qo::kStagingRecordValueW);
  }
};

TEST_F(StoredRecord, StoredAndLoadedBack) {
  // An old, read-only record of someone else goes first.
  ASSERT_TRUE(qotest::WriteWholeFile(std::wstring(qo::kStagingRecordFileW), "old"));
  SetFileAttributesW(qo::kStagingRecordFileW, FILE_ATTRIBUTE_READONLY);
  DWORD error = 0;
  ASSERT_TRUE(qo::StoreStagingRecord(Sample(), error)) << error;
  const std::string text = Sample().Text();
  EXPECT_EQ(qotest::ReadWholeFile(std::wstring(qo::kStagingRecordFileW)), text);
  const std::string hex = qo::DigestHex(qo::Sha256Of(text));
  // The registry value is the hex digest of the file's text, widened character by character
  // because the hex is ASCII.
  EXPECT_EQ(RegistryValue(), std::wstring(hex.begin(), hex.end()));

  const qo::LoadedStagingRecord loaded = qo::LoadStagingRecord();
  ASSERT_TRUE(loaded.IsTrusted()) << qo::RecordTrustText(loaded.trust);
  EXPECT_EQ(loaded.record.Text(), text);
  EXPECT_EQ(loaded.record.UpdaterDigest(), qo::Sha256Of("updater"));
}

TEST_F(StoredRecord, AnythingButTheStoredPairIsNotTrusted) {
  const std::wstring file = qo::kStagingRecordFileW;
  std::optional<qo::UniqueHandle> writer;
  struct Case {
    const char* name;
    std::function<void()> change;
    qo::RecordTrust expected;
  } const cases[] = {
      {"file extended", [&] { qotest::WriteWholeFile(file, Sample().Text() + "version 9.9.9.9\r\n"); },
       qo::RecordTrust::DigestMismatch},
      {"file gone", [&] { DeleteFileW(file.c_str()); }, qo::RecordTrust::NoRecordFile},
      {"file open for writing elsewhere", [&] { writer = OpenForWritingElsewhere(file); }, qo::RecordTrust::Unreadable},
      {"value gone",
       [] { qotest::DeleteRegistryValue(HKEY_LOCAL_MACHINE, qotest::kMachineKey, qo::kStagingRecordValueW); },
       qo::RecordTrust::NoRegistryValue},
      {"value of another record",
       [] {
         const std::string other = qo::DigestHex(qo::Sha256Of("another record"));
         qotest::SetRegistryString(HKEY_LOCAL_MACHINE, qotest::kMachineKey, qo::kStagingRecordValueW,
                                   std::wstring(other.begin(), other.end()));
       },
       qo::RecordTrust::DigestMismatch},
      {"value too long",
       [] {
         // Appends 30 zeros to make 94 characters: a longer value that begins with the right
         // digest still does not match.
         qotest::SetRegistryString(HKEY_LOCAL_MACHINE, qotest::kMachineKey, qo::kStagingRecordValueW,
                                   *RegistryValue() + std::wstring(30, L'0'));
       },
       qo::RecordTrust::DigestMismatch},
      {"value not a string",
       [] {
         const DWORD number = 1;
         // A REG_DWORD of 1 under the value's name instead of a string.
         qotest::SetRegistryValue(HKEY_LOCAL_MACHINE, qotest::kMachineKey, L"StagingRecord", REG_DWORD,
                                  std::string_view(reinterpret_cast<const char*>(&number), sizeof number));
       },
       qo::RecordTrust::DigestMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Closes any write handle from the previous case before the record is stored again.
    writer.reset();
    DWORD error = 0;
    ASSERT_TRUE(qo::StoreStagingRecord(Sample(), error)) << error;
    c.change();
    const qo::LoadedStagingRecord loaded = qo::LoadStagingRecord();
    EXPECT_EQ(loaded.trust, c.expected) << qo::RecordTrustText(loaded.trust);
    // In none of these cases does an untrusted load give an updater digest.
    EXPECT_FALSE(loaded.record.UpdaterDigest().has_value());
  }
}

// An interrupted swap left "<new> <old>": the old record stays trusted through the next store too,
// until the file that replaces it has its name.
TEST_F(StoredRecord, AnOldRecordNamedBesideAnotherStaysTrustedUntilTheNextIsInPlace) {
  DWORD error = 0;
  ASSERT_TRUE(qo::StoreStagingRecord(Sample(), error)) << error;
  const std::string old = qo::DigestHex(qo::Sha256Of(Sample().Text()));
  const std::string other = qo::DigestHex(qo::Sha256Of("a record never written"));
  // The value names a record that was never written and then the stored one, in the form an
  // interrupted swap leaves.
  const std::string swapping = other + " " + old;
  qotest::SetRegistryString(HKEY_LOCAL_MACHINE, qotest::kMachineKey, qo::kStagingRecordValueW,
                            std::wstring(swapping.begin(), swapping.end()));
  // The file still holds the old record, which the second name in the value vouches for.
  ASSERT_EQ(qo::LoadStagingRecord().trust, qo::RecordTrust::Trusted);

  const qo::StagingRecord next = Later();
  const std::string hex = qo::DigestHex(qo::Sha256Of(next.Text()));
  {
    // A reader keeps the name from being replaced: the write fails after the value named both.
    const HeldFile reader = HeldFile::Open(std::wstring(qo::kStagingRecordFileW));
    ASSERT_TRUE(reader.IsOpen());
    // The store fails after it has already written both names into the value, the new digest first
    // and then the old.
    EXPECT_FALSE(qo::StoreStagingRecord(next, error));
    const std::string both = hex + " " + old;
    EXPECT_EQ(RegistryValue(), std::wstring(both.begin(), both.end()));
    const qo::LoadedStagingRecord loaded = qo::LoadStagingRecord();
    ASSERT_TRUE(loaded.IsTrusted()) << qo::RecordTrustText(loaded.trust);
    // The file was never replaced, so the load still trusts the old record and returns it through
    // the second name.
    EXPECT_EQ(loaded.record.Text(), Sample().Text());
  }
  ASSERT_TRUE(qo::StoreStagingRecord(next, error)) << error;
  // Once the file holds its new content, the value is cut back to the new digest alone.
  EXPECT_EQ(RegistryValue(), std::wstring(hex.begin(), hex.end()));
  const qo::LoadedStagingRecord loaded = qo::LoadStagingRecord();
  ASSERT_TRUE(loaded.IsTrusted()) << qo::RecordTrustText(loaded.trust);
  EXPECT_EQ(loaded.record.Text(), next.Text());
}

TEST_F(StoredRecord, NothingIsStoredWhileTheRecordTheValueNamesCannotBeRead) {
  const std::wstring file = qo::kStagingRecordFileW;
  struct Case {
    const char* name;
    std::function<qo::UniqueHandle()> hold;
    DWORD error;  // 0: stored
  } const cases[] = {
      {"open elsewhere, nothing shared",
       [&] {
         // This holder shares nothing, so the store's open of the record is refused.
         return qo::UniqueHandle(
             CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
       },
       ERROR_SHARING_VIOLATION},
      {"open for writing elsewhere", [&] { return OpenForWritingElsewhere(file); }, ERROR_SHARING_VIOLATION},
      // Nothing a reader trusts is there: the folder goes aside.
      {"a folder at the name",
       [&] {
         // A folder takes the record's name; the store then succeeds and reports no error code.
         DeleteFileW(file.c_str());
         CreateDirectoryW(file.c_str(), nullptr);
         return qo::UniqueHandle();
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD error = 0;
    ASSERT_TRUE(qo::StoreStagingRecord(Sample(), error)) << error;
    // The holder is kept in an optional so that reset can close it before the checks at the end of
    // the round.
    std::optional<qo::UniqueHandle> holder = c.hold();
    // Cleared so the comparison below sees only what the second store reports.
    error = 0;
    EXPECT_EQ(qo::StoreStagingRecord(Later(), error), c.error == 0);
    EXPECT_EQ(error, c.error);
    holder.reset();
    // A failed store must leave both the value and the file at the sample; a successful one
    // replaces both with the later record.
    const qo::StagingRecord expected = c.error == 0 ? Later() : Sample();
    const std::string hex = qo::DigestHex(qo::Sha256Of(expected.Text()));
    EXPECT_EQ(RegistryValue(), std::wstring(hex.begin(), hex.end()));
    const qo::LoadedStagingRecord loaded = qo::LoadStagingRecord();
    ASSERT_TRUE(loaded.IsTrusted()) << qo::RecordTrustText(loaded.trust);
    EXPECT_EQ(loaded.record.Text(), expected.Text());
  }
}

class StagedTree : public commontest::MachineTest {
 protected:
  // Two hand-staged versions, the first with a deletion list and a file beside its trees, and
  // an updater copy of the installed updater.
  void SetUp() override {
    commontest::MachineTest::SetUp();
    for (const auto& [path, content] : kFiles)
      ASSERT_TRUE(qotest::WriteWholeFile(kTemp + path, content));
    // The installed x86 updater gets the copy's bytes, so the copy is accepted as the installed
    // updater.
    ASSERT_TRUE(qotest::WriteWholeFile(kInstalledUpdaterX86, "updater copy"));
  }
  inline static const std::wstring kInstalledUpdaterX86 = std::wstring(qotest::kProgramFolderX86) + L"\\Patchrun.exe";
  inline static const std::wstring kInstalledUpdater = std::wstring(qotest::kProgramFolder) + L"\\Patchrun.exe";
  // The tests below read entries 2 and 5 by index, so the order of these entries matters.
  inline static const std::vector<std::pair<std::wstring, std::string>> kFiles = {
      {L"mz_versions.txt", "1.1.3.3\r\n1.1.4.0\r\n"},
      {L"1.1.3.3\\Program Files\\Quelto Player\\Patchrun.exe", "updater one"},
      {L"1.1.3.3\\Program Files\\Quelto Player\\bin\\x.dll", "x"},
      {L"1.1.3.3\\ProgramData\\Quelto Player\\music\\a b.bin", "a"},
      {L"1.1.3.3\\readme.txt", "beside the trees"},
      {L"mz_1.1.3.3_deletes.txt", "C:\\Program Files (x86)\\Quelto Player\\old.dll\r\n"},
      {L"1.1.4.0\\ProgramData\\Quelto Player\\b.txt", "b"},
      {L"Patchrun.exe", "updater copy"},
  };
};

TEST_F(StagedTree, RecordsWhatTheStagingAreaHolds) {
  // With no versions named, both versions listed in mz_versions.txt are recorded.
  const qo::StagedTreeRecord result = qo::RecordStagedTree({});
  ASSERT_TRUE(result.stored) << result.problem;
  const qo::LoadedStagingRecord loaded = qo::LoadStagingRecord();
  ASSERT_TRUE(loaded.IsTrusted()) << qo::RecordTrustText(loaded.trust);
  const qo::StagingRecord& record = loaded.record;
  EXPECT_EQ(record.Versions(), (std::vector<std::string>{"1.1.3.3", "1.1.4.0"}));
  // Three files, not four: readme.txt lies directly in the version folder, outside the trees, and
  // is not recorded.
  EXPECT_EQ(record.FileCount("1.1.3.3"), 3u);
  EXPECT_EQ(record.FileCount("1.1.4.0"), 1u);
  const struct {
    const char* version;
    const char* path;
    const char* content;
  } files[] = {
      {"1.1.3.3", "Program Files\\Quelto Player\\Patchrun.exe", "updater one"},
      {"1.1.3.3", "Program Files\\Quelto Player\\bin\\x.dll", "x"},
      {"1.1.3.3", "ProgramData\\Quelto Player\\music\\a b.bin", "a"},
      {"1.1.4.0", "ProgramData\\Quelto Player\\b.txt", "b"},
  };
  for (const auto& f : files)
    EXPECT_EQ(record.FileDigest(f.version, f.path), qo::Sha256Of(f.content)) << f.path;
  EXPECT_EQ(record.DeletionListDigest("1.1.3.3"), qo::Sha256Of(kFiles[5].second));
  EXPECT_FALSE(record.DeletionListDigest("1.1.4.0").has_value());
  EXPECT_EQ(record.UpdaterDigest(), qo::Sha256Of("updater copy"));
  // The record the call returns matches the one it stored.
  EXPECT_EQ(result.record.Text(), record.Text());
}

TEST_F(StagedTree, NamedVersionsAndWhatStopsTheRecord) {
  // Naming one version records only that one, even though the versions file lists two.
  ASSERT_TRUE(qo::RecordStagedTree({"1.1.4.0"}).stored);
  EXPECT_EQ(qo::LoadStagingRecord().record.Versions(), std::vector<std::string>{"1.1.4.0"});

  struct Case {
    const char* name;
    std::vector<std::string> versions;
    std::string problemPart;
  } const cases[] = {
      {"no version name", {"1.1.3.3", "..\\1.1.3.3"}, "..\\1.1.3.3"},
      {"a version twice", {"1.1.4.0", "1.1.4.0"}, "named twice"},
  };
  for (const Case& c : cases) {
    const qo::StagedTreeRecord result = qo::RecordStagedTree(c.versions);
    EXPECT_FALSE(result.stored) << c.name;
    EXPECT_NE(result.problem.find(c.problemPart), std::string::npos) << result.problem;
  }
  // A staged file someone keeps open for writing cannot be vouched for.
  const qo::UniqueHandle writer = OpenForWritingElsewhere(kTemp + kFiles[2].first);
  const qo::StagedTreeRecord held = qo::RecordStagedTree({});
  EXPECT_FALSE(held.stored);
  EXPECT_NE(held.problem.find("bin\\x.dll (error 32)"), std::string::npos) << held.problem;
  // What was stored before stays as it was.
  EXPECT_EQ(qo::LoadStagingRecord().record.Versions(), std::vector<std::string>{"1.1.4.0"});
}

TEST_F(StagedTree, RecordsAnUpdaterCopyOnlyWhenItIsTheInstalledUpdater) {
  const std::wstring copy = kTemp + L"Patchrun.exe";
  struct Case {
    const char* name;
    const char* x86;      // installed in the x86 program folder; nullptr: none
    const char* program;  // installed in the other program folder; nullptr: none
    bool recorded;
  } const cases[] = {
      {"copy of the x86 updater", "updater copy", "another", true},
      {"copy of the only installed updater", nullptr, "updater copy", true},
      {"planted: differs from the installed updater", "the installed one", nullptr, false},
      {"the x86 updater comes first", "the installed one", "updater copy", false},
      {"nothing installed to compare with", nullptr, nullptr, false},
  };
  // The copy is accepted only when it matches the x86 updater if one is installed, and otherwise
  // the updater in the other program folder. With neither installed it is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from empty product folders and registry keys, so no installed updater or
    // stored record carries over, and an untrusted load below means nothing was stored.
    ASSERT_TRUE(qotest::ResetProductFolders());
    ASSERT_TRUE(qotest::ResetRegistryKeys());
    if (c.x86) {
      ASSERT_TRUE(qotest::WriteWholeFile(kInstalledUpdaterX86, c.x86));
    }
    if (c.program) {
      ASSERT_TRUE(qotest::WriteWholeFile(kInstalledUpdater, c.program));
    }
    const qo::StagedTreeRecord result = qo::RecordStagedTree({});
    EXPECT_EQ(result.stored, c.recorded) << result.problem;
    const qo::LoadedStagingRecord loaded = qo::LoadStagingRecord();
    if (c.recorded) {
      EXPECT_EQ(loaded.record.UpdaterDigest(), qo::Sha256Of("updater copy"));
    } else {
      EXPECT_NE(result.problem.find("C:\\Windows\\Temp\\Patchrun.exe: not a copy of the installed updater"),
                std::string::npos)
          << result.problem;
      EXPECT_FALSE(loaded.IsTrusted()) << "nothing stored";
    }
  }
  // The command says so and fails.
  ASSERT_TRUE(qotest::WriteWholeFile(kInstalledUpdaterX86, "the installed one"));
  // Runs the command on a machine whose x86 updater differs from the copy; it must exit with code
  // 1 and store nothing.
  qotest::TestProcess run = qotest::TestProcess::Start(qotest::ProgramFolder() + L"\\stagerecord.exe", L"");
  ASSERT_TRUE(run.Started()) << run.StartError();
  ASSERT_TRUE(run.WaitForExit(qotest::WaitLimit(30000)));
  EXPECT_EQ(run.ExitCode(), 1u);
  EXPECT_FALSE(qo::LoadStagingRecord().IsTrusted());
}

TEST_F(StagedTree, TheCommandRecordsTheVersionsFile) {
  const std::wstring command = qotest::ProgramFolder() + L"\\stagerecord.exe";
  struct Case {
    const wchar_t* arguments;
    DWORD exitCode;
    std::vector<std::string> recorded;  // versions of the trusted record afterwards
  } const cases[] = {
      {L"", 0, {"1.1.3.3", "1.1.4.0"}},
      {L"1.1.4.0", 0, {"1.1.4.0"}},
      {L"1.1.3", 1, {"1.1.4.0"}},  // refused: the record stays
      {L"--verbose", 2, {"1.1.4.0"}},
  };
  for (const Case& c : cases) {
    // The arguments are narrowed for the trace message.
    SCOPED_TRACE(qotest::Narrow(c.arguments));
    qotest::TestProcess run = qotest::TestProcess::Start(command, c.arguments);
    ASSERT_TRUE(run.Started()) << run.StartError();
    ASSERT_TRUE(run.WaitForExit(qotest::WaitLimit(30000)));
    EXPECT_EQ(run.ExitCode(), c.exitCode);
    const qo::LoadedStagingRecord loaded = qo::LoadStagingRecord();
    ASSERT_TRUE(loaded.IsTrusted());
    EXPECT_EQ(loaded.record.Versions(), c.recorded);
  }
}

}  // namespace
