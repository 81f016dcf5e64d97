// `stagerecord --status` as support staff run it: the update state of a trusted record, of one
// that is not trusted and of none, printed, and nothing of it changed.
#include <windows.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/base/registry_keys.h"
#include "common/base/win_handle.h"
#include "common/staging/resume_count.h"
#include "common/staging/staging_record_store.h"
#include "machine_test.h"
#include "testing/support/processes.h"
#include "testing/support/registry.h"
#include "testing/support/wait.h"

namespace {

// The test's own files and the command's captured output live here; ReadMachineState lists this
// folder, so anything left in it counts as a change.
const std::wstring kTemp = std::wstring(qo::kTempFolderW) + L"\\";
const std::wstring kOutput = kTemp + L"mz_test_status.txt";

// How the staging record is prepared before the run: stored as written, stored and then edited on
// disk, or not stored at all.
enum class Record { Trusted, Altered, None };

struct StatusCase {
  const char* name;
  Record record;
  // The resume count to write together with the pause; when empty, neither is written and both
  // stay unset.
  std::optional<int> resumes;
  // Starts skipped, written as the pause's first field, and only when resumes is set.
  int skipped;
  std::vector<std::string> lines;   // printed, in this order (others may come between)
  std::vector<std::string> absent;  // never printed
};

// Lets gtest show a case by its name in failure messages instead of its raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << c.name;
}

// What an administrator's console shows and everything the command may read, for comparison.
struct MachineState {
  std::optional<std::string> recordFile;
  std::optional<std::wstring> recordDigest;
  std::optional<int> resumes;
  int skipped = 0;
  // Every entry name the walk of the temp folder returns, so a file the command creates or removes
  // there shows up as a difference.
  std::vector<std::wstring> temp;

  bool operator==(const MachineState&) const = default;
};

// Reads each piece of state the command could touch; the test calls it once before and once after
// the run.
MachineState ReadMachineState() {
  MachineState state;
  state.recordFile = qotest::ReadWholeFile(std::wstring(qo::kStagingRecordFileW));
  state.recordDigest = qotest::ReadRegistryString(HKEY_LOCAL_MACHINE, qotest::kMachineKey, qo::kStagingRecordValueW);
  state.resumes = qo::ReadResumeCount();
  state.skipped = qo::ReadResumePause().skipped;
  WIN32_FIND_DATAW found;
  // The owner closes the search handle on return; when the folder cannot be walked, temp stays
  // empty.
  qo::UniqueFindHandle walk(FindFirstFileW((kTemp + L"*").c_str(), &found));
  if (walk.Valid()) {
    do {
      state.temp.push_back(found.cFileName);
    } while (FindNextFileW(walk.Get(), &found));
  }
  return state;
}

// The command's exit code and what it wrote to standard output.
std::pair<DWORD, std::string> RunStatus() {
  // Inheritable, so the child can write through the handle it gets as its standard output.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const std::wstring output = kOutput;
  // CREATE_ALWAYS truncates any output left by an earlier run.
  qo::UniqueHandle file(CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  // An exit code of ~0u marks a failure of the harness itself, with the reason in place of the
  // output, so the exit-code check fails and prints the reason.
  if (!file) return {~0u, "output file not made: " + std::to_string(GetLastError())};
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // The child uses hStdOutput and hStdError only when this flag is set; both point at the one
  // file, so error text also lands in the compared output.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = file.Get();
  startup.hStdError = file.Get();
  PROCESS_INFORMATION started{};
  // The path is quoted so that a program folder containing spaces stays a single argument;
  // CreateProcessW needs a writable buffer, hence data() of a local string.
  std::wstring command = L"\"" + qotest::ProgramFolder() + L"\\stagerecord.exe\" --status";
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started))
    return {~0u, "not started: " + std::to_string(GetLastError())};
  qo::UniqueHandle process(started.hProcess);
  qo::UniqueHandle thread(started.hThread);
  if (WaitForSingleObject(process.Get(), qotest::WaitLimit(30000)) != WAIT_OBJECT_0) return {~0u, "still running"};
  DWORD code = 0;
  GetExitCodeProcess(process.Get(), &code);
  // This side's handle is closed before reading, so that the file holds everything written and can
  // then be deleted.
  file.Reset();
  std::string text = qotest::ReadWholeFile(output).value_or("");
  // The output file sits in the temp folder, so leaving it there would make the second snapshot
  // differ from the first.
  DeleteFileW(output.c_str());
  // Standard output is in text mode: each line ends in CR LF on the disk.
  std::erase(text, '\r');
  return {code, text};
}

class UpdateStatus : public commontest::MachineTest, public ::testing::WithParamInterface<StatusCase> {
 protected:
  // Version 1.1.3.3 placed one of its three files, one of the others is gone from the temp
  // folder, and its list is still to carry out; 1.1.4.0 is done.
  static void StoreRecord() {
    qo::StagingRecord record;
    record.SetBaseVersion("1.1.3.2");
    record.AddVersion("1.1.3.3");
    record.AddFile("1.1.3.3", "Program Files\\Quelto Player\\a.dll", qo::Sha256Of("a"));
    record.AddFile("1.1.3.3", "Program Files\\Quelto Player\\bin\\b.dll", qo::Sha256Of("b"));
    record.AddFile("1.1.3.3", "ProgramData\\Quelto Player\\c.txt", qo::Sha256Of("c"));
    record.MarkPlaced("1.1.3.3", "Program Files\\Quelto Player\\a.dll");
    record.SetDeletionList("1.1.3.3", qo::Sha256Of("list"));
    record.AddRetiredEntry("1.1.3.3", "C:\\Program Files (x86)\\Quelto Player\\old.dll");
    record.AddVersion("1.1.4.0");
    record.AddFile("1.1.4.0", "ProgramData\\Quelto Player\\d.txt", qo::Sha256Of("d"));
    record.MarkDone("1.1.4.0");
    DWORD error = 0;
    ASSERT_TRUE(qo::StoreStagingRecord(record, error)) << error;
    // Only b.dll gets a staged copy, so c.txt is the file printed with "(staged copy gone)".
    ASSERT_TRUE(qotest::WriteWholeFile(kTemp + L"1.1.3.3\\Program Files\\Quelto Player\\bin\\b.dll", "b"));
  }
};

TEST_P(UpdateStatus, PrintsTheStateAndChangesNothing) {
  const StatusCase& c = GetParam();
  // The two per-user display versions that kInstalled expects; the machine-wide value is never
  // set, hence "not set".
  ASSERT_TRUE(qotest::SetRegistryString(HKEY_CURRENT_USER, qo::kProductKeyW, qo::kDisplayVersionValueW, L"1.1.3.2"));
  ASSERT_TRUE(
      qotest::SetRegistryString(HKEY_CURRENT_USER, qo::kUserUninstallKeyW, qo::kDisplayVersionValueW, L"1.1.3.1"));
  if (c.record != Record::None) StoreRecord();
  // The extra line is appended after the record is stored, so the stored digest still describes
  // the old contents and the command must report a digest mismatch.
  if (c.record == Record::Altered) {
    const std::string text = qotest::ReadWholeFile(std::wstring(qo::kStagingRecordFileW)).value_or("");
    ASSERT_TRUE(qotest::WriteWholeFile(std::wstring(qo::kStagingRecordFileW), text + "done 1.1.3.3\r\n"));
  }
  if (c.resumes) {
    ASSERT_EQ(qo::WriteResumeCount(*c.resumes), 0u);
    ASSERT_EQ(qo::WriteResumePause({c.skipped, 42}), 0u);
  }
  // The snapshot is taken after every setup step, so the comparison covers only what the command
  // itself does.
  const MachineState before = ReadMachineState();

  const auto [code, printed] = RunStatus();
  EXPECT_EQ(code, 0u) << printed;
  // Each expected line, followed by a newline, must appear at or after the end of the previous
  // match; other lines may sit between them.
  size_t at = 0;
  for (const std::string& line : c.lines) {
    const size_t found = printed.find(line + "\n", at);
    EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\nprinted:\n" << printed;
    // On a miss the position stays where it was, so later lines are still checked for order.
    if (found != std::string::npos) at = found + line.size();
  }
  // A plain substring search over the whole output; for example, "version " in the none case rules
  // out every per-version line.
  for (const std::string& text : c.absent)
    EXPECT_EQ(printed.find(text), std::string::npos) << text << "\nprinted:\n" << printed;
  EXPECT_TRUE(ReadMachineState() == before) << "the command changed the update state";
}

const std::string kInstalled[] = {
    "installed version:",
    "  HKCU\\SOFTWARE\\OrvoSoft\\Quelto Player: 1.1.3.2",
    "  HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quelto Player: 1.1.3.1",
    "  HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quelto Player: not set",
};

// Puts the installed-version lines first, then the case's own lines, keeping their order.
std::vector<std::string> WithInstalled(std::vector<std::string> rest) {
  std::vector<std::string> lines(std::begin(kInstalled), std::end(kInstalled));
  lines.insert(lines.end(), rest.begin(), rest.end());
  return lines;
}

// In the trusted case, 3 resumes with 2 skipped print the paused line. In the not trusted case, 1
// resume with 0 skipped prints no pause and no version lines. The none case has no record and no
// resume state.
const StatusCase kCases[] = {
    {"trusted",
     Record::Trusted,
     3,
     2,
     WithInstalled({
         "staging record: trusted",
         "  installed before: 1.1.3.2",
         "  version 1.1.3.3: files to place 2 of 3, entries to retire 1",
         "    to place: Program Files\\Quelto Player\\bin\\b.dll",
         "    to place: ProgramData\\Quelto Player\\c.txt (staged copy gone)",
         "    to retire: C:\\Program Files (x86)\\Quelto Player\\old.dll",
         "  version 1.1.4.0: done",
         "resumes: 3 in a row without progress, paused (2 starts skipped since the last resume)",
     }),
     {"a.dll", "d.txt"}},
    {"not trusted",
     Record::Altered,
     1,
     0,
     WithInstalled({
         "staging record: not trusted (digest mismatch); the launcher and the updater act on none of it",
         "resumes: 1 in a row without progress",
     }),
     {"version 1.1.3.3", "paused"}},
    {"none",
     Record::None,
     std::nullopt,
     0,
     WithInstalled({
         "staging record: none",
         "resumes: none (no update handed to the updater is unfinished)",
     }),
     {"version "}},
};

// gtest accepts only letters, digits and underscores in parameter names, so "not trusted" becomes
// "not_trusted".
INSTANTIATE_TEST_SUITE_P(Records, UpdateStatus, ::testing::ValuesIn(kCases), [](const auto& paramInfo) {
  std::string name = paramInfo.param.name;
  for (char& ch : name) {
    if (ch == ' ') ch = '_';
  }
  return name;
});

}  // namespace
