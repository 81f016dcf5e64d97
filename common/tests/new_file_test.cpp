// Fixed names in C:\Windows\Temp that someone else took first: the programs write new files of
// their own and never write, read or delete through what they find. A hard link stands in for
// the file of another owner (under Wine it is a real second name of the same file).
#include <windows.h>

#include <string>

#include "common/files/handle_ops.h"
#include "common/files/new_file.h"
#include "common/process/process_control.h"
#include "common/paths/staging_paths.h"
#include "common/text/text_convert.h"
#include "machine_test.h"

namespace {

using FixedNameTest = commontest::MachineTest;

const std::wstring kVictim = L"C:\\Windows\\qo_victim.txt";

class VictimFile {
 public:
  VictimFile() { EXPECT_TRUE(qotest::WriteWholeFile(kVictim, "victim")); }
  ~VictimFile() { DeleteFileW(kVictim.c_str()); }
  bool LinkAs(const std::wstring& name) const { return CreateHardLinkW(name.c_str(), kVictim.c_str(), nullptr); }
  std::optional<std::string> Content() const { return qotest::ReadWholeFile(kVictim); }
};

TEST_F(FixedNameTest, ANameTakenByAnotherFileIsReplacedNeverWrittenThrough) {
  const VictimFile victim;
  const std::wstring path = L"C:\\Windows\\Temp\\qo_fixed.txt";
  const struct {
    const char* name;
    bool linkPath;     // the fixed name is a second name of the victim
    bool linkScratch;  // so is the scratch name beside it
  } cases[] = {{"nothing there", false, false},
               {"fixed name taken", true, false},
               {"scratch taken", false, true},
               {"both taken", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(path.c_str());
    DeleteFileW((path + L".new").c_str());
    if (c.linkPath) {
      ASSERT_TRUE(victim.LinkAs(path));
    }
    if (c.linkScratch) {
      ASSERT_TRUE(victim.LinkAs(path + L".new"));
    }

    ASSERT_TRUE(qo::WriteFileAnew(path + L".new", path, "mine")) << GetLastError();

    EXPECT_EQ(qotest::ReadWholeFile(path), "mine");
    EXPECT_EQ(victim.Content(), "victim");
    EXPECT_FALSE(qotest::PathExists(path + L".new"));
  }
  DeleteFileW(path.c_str());
}

// A folder someone made under the fixed name or the scratch name stops nothing: the file is
// written, and the folder at the fixed name is moved aside whole, unentered.
TEST_F(FixedNameTest, AFolderUnderEitherNameIsMovedAsideOrAvoided) {
  const std::wstring path = L"C:\\Windows\\Temp\\qo_fixed.txt";
  const struct {
    const char* name;
    std::wstring folder;
  } cases[] = {{"at the fixed name", path}, {"at the scratch name", path + L".new"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qotest::RemoveTree(path));
    ASSERT_TRUE(qotest::RemoveTree(path + L".new"));
    ASSERT_TRUE(qotest::WriteWholeFile(c.folder + L"\\inside.txt", "planted"));

    ASSERT_TRUE(qo::WriteFileAnew(path + L".new", path, "mine")) << GetLastError();

    EXPECT_EQ(qotest::ReadWholeFile(path), "mine");
    if (c.folder == path) {
      WIN32_FIND_DATAW found{};
      const HANDLE search = FindFirstFileW((path + L"_aside_*").c_str(), &found);
      ASSERT_NE(search, INVALID_HANDLE_VALUE);
      FindClose(search);
      const std::wstring aside = L"C:\\Windows\\Temp\\" + std::wstring(found.cFileName);
      EXPECT_EQ(qotest::ReadWholeFile(aside + L"\\inside.txt"), "planted");
      EXPECT_TRUE(qotest::RemoveTree(aside));
    } else {
      EXPECT_EQ(qotest::ReadWholeFile(c.folder + L"\\inside.txt"), "planted");
    }
  }
  qotest::RemoveTree(path);
  qotest::RemoveTree(path + L".new");
}

TEST_F(FixedNameTest, OldContentIsReadOnlyFromAFileWithOneName) {
  const VictimFile victim;
  const std::wstring path = L"C:\\Windows\\Temp\\qo_fixed.txt";
  DeleteFileW(path.c_str());
  EXPECT_EQ(qo::ReadWithoutFollowing(path), "");
  ASSERT_TRUE(qotest::WriteWholeFile(path, "old"));
  EXPECT_EQ(qo::ReadWithoutFollowing(path), "old");
  ASSERT_TRUE(DeleteFileW(path.c_str()));
  ASSERT_TRUE(victim.LinkAs(path));
  EXPECT_EQ(qo::ReadWithoutFollowing(path), std::nullopt);
  DeleteFileW(path.c_str());
}

TEST_F(FixedNameTest, TheLaunchersPidFileIsANewFile) {
  const VictimFile victim;
  const std::wstring pidFile = qo::FromActiveCodePage(qo::kLauncherPidFile);
  ASSERT_TRUE(victim.LinkAs(pidFile));

  ASSERT_TRUE(qo::WriteLauncherPidFile(4321));

  EXPECT_EQ(qotest::ReadWholeFile(pidFile), "4321");
  EXPECT_EQ(victim.Content(), "victim");
}

// A read-only file is cleared through a handle on its own name, so it can be replaced or removed
// without being taken for a held one; a missing name is nothing to clear.
TEST_F(FixedNameTest, ReadOnlyIsClearedThroughTheNameItself) {
  const std::wstring path = L"C:\\Windows\\Temp\\qo_read_only.txt";
  DeleteFileW(path.c_str());
  ASSERT_TRUE(qotest::WriteWholeFile(path, "x"));
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));

  EXPECT_TRUE(qo::ClearReadOnlyWithoutFollowing(path)) << GetLastError();

  EXPECT_EQ(GetFileAttributesW(path.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE),
            static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_TRUE(DeleteFileW(path.c_str()));
  EXPECT_TRUE(qo::ClearReadOnlyWithoutFollowing(path));
}

}  // namespace
