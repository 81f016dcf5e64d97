// The updater's checks of staged files and deletion lists against a stored record, under Wine.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/text/marker_text.h"
#include "common/staging/staged_check.h"
#include "common/paths/staging_paths.h"
#include "common/staging/staging_record_store.h"
#include "common/base/win_handle.h"
#include "machine_test.h"

namespace {

const std::wstring kTree = L"C:\\Windows\\Temp\\1.1.3.3\\Program Files\\Quelto Player\\";
// A deletion list with one backslash path and one forward-slash path. SetUp records the digest of
// exactly these bytes and also writes them to the list's file, so the two stay equal.
const std::string kList = "C:\\Program Files (x86)\\Quelto Player\\old.dll\r\nProgramData/Quelto Player/x.bin\r\n";

class StagedCheckTest : public commontest::MachineTest {
 protected:
  // Version 1.1.3.3 staged and recorded with two files and a deletion list; the record is loaded
  // back as the updater loads it.
  void SetUp() override {
    commontest::MachineTest::SetUp();
    qo::StagingRecord staged;
    staged.AddVersion("1.1.3.3");
    staged.AddFile("1.1.3.3", "Program Files\\Quelto Player\\a.dll", qo::Sha256Of("a"));
    staged.AddFile("1.1.3.3", "Program Files\\Quelto Player\\bin\\b.dll", qo::Sha256Of("b"));
    staged.SetDeletionList("1.1.3.3", qo::Sha256Of(kList));
    staged.AddVersion("1.1.4.0");
    DWORD error = 0;
    ASSERT_TRUE(qo::StoreStagingRecord(staged, error)) << error;
    const qo::LoadedStagingRecord loaded = qo::LoadStagingRecord();
    ASSERT_TRUE(loaded.IsTrusted());
    // The cases work on the record as read back through LoadStagingRecord, not on the one built
    // above.
    m_record = loaded.record;
    ASSERT_TRUE(qotest::WriteWholeFile(kTree + L"a.dll", "a"));
    ASSERT_TRUE(qotest::WriteWholeFile(kTree + L"bin\\b.dll", "b"));
    ASSERT_TRUE(qotest::WriteWholeFile(qo::DeletionListPath("1.1.3.3"), kList));
  }
  qo::StagingRecord m_record;
};

TEST_F(StagedCheckTest, StagedFilesAreUsedOnlyAsRecorded) {
  // Declared outside the cases so the write handle opened by the last case stays open through its
  // check; each round resets it first.
  qo::UniqueHandle writer;
  struct Case {
    const char* name;
    std::wstring path;
    std::function<void()> change;
    qo::StagedCheck expected;
  } const cases[] = {
      {"recorded", kTree + L"a.dll", [] {}, qo::StagedCheck::Recorded},
      {"recorded, other letter case", L"c:\\windows\\temp\\1.1.3.3\\PROGRAM FILES\\quelto player\\BIN\\B.DLL", [] {},
       qo::StagedCheck::Recorded},
      {"planted beside", kTree + L"planted.dll", [] { qotest::WriteWholeFile(kTree + L"planted.dll", "a"); },
       qo::StagedCheck::NotRecorded},
      {"in another version's folder", L"C:\\Windows\\Temp\\1.1.4.0\\Program Files\\Quelto Player\\a.dll",
       [] { qotest::WriteWholeFile(L"C:\\Windows\\Temp\\1.1.4.0\\Program Files\\Quelto Player\\a.dll", "a"); },
       qo::StagedCheck::NotRecorded},
      {"altered", kTree + L"a.dll", [] { qotest::WriteWholeFile(kTree + L"a.dll", "swapped"); },
       qo::StagedCheck::Altered},
      {"gone", kTree + L"a.dll", [] { DeleteFileW((kTree + L"a.dll").c_str()); }, qo::StagedCheck::Missing},
      {"open for writing elsewhere", kTree + L"a.dll",
       [&] {
         // This shared write handle stops the check from holding the file against writers, and the
         // check reports that as Unreadable.
         writer =
             qo::UniqueHandle(CreateFileW((kTree + L"a.dll").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
       },
       qo::StagedCheck::Unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writer.Reset();
    // Each round starts again from the recorded bytes, because the altered and gone cases change
    // or delete a.dll.
    ASSERT_TRUE(qotest::WriteWholeFile(kTree + L"a.dll", "a"));
    c.change();
    const qo::CheckedStagedFile checked = qo::CheckStagedFile(m_record, "1.1.3.3", c.path);
    EXPECT_EQ(checked.check, c.expected) << qo::StagedCheckText(checked.check);
    // A file handle comes back only with a Recorded verdict.
    EXPECT_EQ(checked.file.IsOpen(), c.expected == qo::StagedCheck::Recorded);
  }
}

TEST_F(StagedCheckTest, ARecordedFileIsMovedAsChecked) {
  qo::CheckedStagedFile checked = qo::CheckStagedFile(m_record, "1.1.3.3", kTree + L"a.dll");
  ASSERT_EQ(checked.check, qo::StagedCheck::Recorded);
  // Held from the check on: nobody can put other bytes under that name any more.
  EXPECT_FALSE(qotest::WriteWholeFile(kTree + L"a.dll", "swapped"));
  // The way executables go: to a temporary name first, then the same held file on.
  const std::wstring temporary = L"C:\\Windows\\Temp\\2.0.0.0\\a.dll.tmp";
  const std::wstring target = L"C:\\Windows\\Temp\\2.0.0.0\\a.dll";
  ASSERT_TRUE(qotest::CreateFolders(L"C:\\Windows\\Temp\\2.0.0.0"));
  // Both moves go through the same held object. The temporary name is gone afterwards, so the
  // second move renames the file rather than copying it.
  ASSERT_TRUE(checked.file.MoveTo(temporary)) << GetLastError();
  ASSERT_TRUE(checked.file.MoveTo(target)) << GetLastError();
  EXPECT_FALSE(qotest::PathExists(temporary));
  EXPECT_EQ(qotest::ReadWholeFile(target), "a");
}

TEST_F(StagedCheckTest, ARecordedFileReplacesOrIsCopiedAsChecked) {
  const std::wstring installed = L"C:\\Windows\\Temp\\2.0.0.0\\a.dll";
  const std::wstring temporary = installed + L".tmp";
  ASSERT_TRUE(qotest::WriteWholeFile(installed, "old"));
  ASSERT_TRUE(qotest::WriteWholeFile(temporary, "left by an earlier run"));
  {
    qo::CheckedStagedFile checked = qo::CheckStagedFile(m_record, "1.1.3.3", kTree + L"a.dll");
    ASSERT_EQ(checked.check, qo::StagedCheck::Recorded);
    // A name already taken is never written through: the copy is a file of its own.
    EXPECT_FALSE(checked.file.CopyToNew(temporary).IsOpen());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(qotest::ReadWholeFile(temporary), "left by an earlier run");
    // Once the leftover is deleted, the same call succeeds.
    ASSERT_TRUE(DeleteFileW(temporary.c_str()));
    qo::NewFile copy = checked.file.CopyToNew(temporary);
    ASSERT_TRUE(copy.IsOpen()) << GetLastError();
    // ReplaceTo moves the copy over the installed file; after Close the temporary name no longer
    // exists.
    ASSERT_TRUE(copy.ReplaceTo(installed)) << GetLastError();
    copy.Close();
    EXPECT_EQ(qotest::ReadWholeFile(installed), "a");
    EXPECT_FALSE(qotest::PathExists(temporary));
    ASSERT_TRUE(checked.file.Remove()) << GetLastError();
  }
  // Gone once let go.
  EXPECT_FALSE(qotest::PathExists(kTree + L"a.dll"));

  qo::CheckedStagedFile checked = qo::CheckStagedFile(m_record, "1.1.3.3", kTree + L"bin\\b.dll");
  ASSERT_EQ(checked.check, qo::StagedCheck::Recorded);
  {
    // Nobody replaces a file another process has open.
    qo::UniqueHandle reader(CreateFileW(installed.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(reader.Valid());
    // The reader shares only reading, so the replacement fails and the installed bytes stay those
    // of the first replacement.
    EXPECT_FALSE(checked.file.ReplaceTo(installed));
    EXPECT_EQ(qotest::ReadWholeFile(installed), "a");
  }
  // With the reader closed, the same checked object does the replacement, and the staged b.dll
  // leaves its place.
  ASSERT_TRUE(checked.file.ReplaceTo(installed)) << GetLastError();
  EXPECT_EQ(qotest::ReadWholeFile(installed), "b");
  EXPECT_FALSE(qotest::PathExists(kTree + L"bin\\b.dll"));
}

TEST_F(StagedCheckTest, DeletionListsAreReadOnlyAsRecorded) {
  const qo::CheckedDeletionList recorded = qo::CheckDeletionList(m_record, "1.1.3.3");
  EXPECT_EQ(recorded.check, qo::StagedCheck::Recorded);
  // Lines come back without their CRLF endings and with the slashes as written.
  EXPECT_EQ(recorded.lines, (std::vector<std::string>{"C:\\Program Files (x86)\\Quelto Player\\old.dll",
                                                      "ProgramData/Quelto Player/x.bin"}));

  ASSERT_TRUE(qotest::WriteWholeFile(qo::DeletionListPath("1.1.3.3"), kList + "C:\\ProgramData\\Quelto Player\\y\r\n"));
  const qo::CheckedDeletionList altered = qo::CheckDeletionList(m_record, "1.1.3.3");
  EXPECT_EQ(altered.check, qo::StagedCheck::Altered);
  // An altered list yields no lines at all.
  EXPECT_TRUE(altered.lines.empty());

  // A list where the record has none, for a recorded version and for one nobody recorded.
  for (const char* version : {"1.1.4.0", "9.9.9.9"}) {
    ASSERT_TRUE(qotest::WriteWholeFile(qo::DeletionListPath(version), kList));
    const qo::CheckedDeletionList planted = qo::CheckDeletionList(m_record, version);
    EXPECT_EQ(planted.check, qo::StagedCheck::NotRecorded) << version;
    EXPECT_TRUE(planted.lines.empty());
  }
  DeleteFileA(qo::DeletionListPath("1.1.3.3").c_str());
  // Deleting the recorded list gives Missing.
  EXPECT_EQ(qo::CheckDeletionList(m_record, "1.1.3.3").check, qo::StagedCheck::Missing);
}

// The lines read from the checked bytes are the ones the line reader gets from the file.
TEST_F(StagedCheckTest, LinesInMemoryMatchTheLineReader) {
  const std::string path = "C:\\Windows\\Temp\\mz_test_lines.txt";
  // The inputs cover CRLF, bare LF, empty lines, a lone CR, a 0x1a byte, a missing final ending
  // and lines of 254, 255 and 300 bytes. The literal with 0x1a is split so that 'c' is not taken
  // as a further hex digit of the escape.
  for (const std::string& bytes :
       {std::string("a\r\nb\r\n"), std::string("a\nb"), std::string("\r\n\r\nx\r\n"), std::string("a\rb\r\r\n"),
        std::string("a\r\nb\x1a"
                    "c\r\n"),
        std::string(300, 'x') + "\r\n", std::string(255, 'y') + "\r\nz", std::string(254, 'w') + "\r\nv"}) {
    ASSERT_TRUE(qotest::WriteWholeFile(path, bytes));
    std::vector<std::string> read;
    qo::MarkerLineReader reader(path.c_str());
    for (std::string line; reader.Next(line);)
      read.push_back(line);
    // MarkerLines works on bytes already in memory and the reader works on the file; both must
    // give the same lines.
    EXPECT_EQ(qo::MarkerLines(bytes), read) << bytes.substr(0, 20);
  }
}

}  // namespace
