/*
 * Checks the pure rules for deletion-list entries. PlanListedRemoval picks the program or data
 * folder from the folder name an entry spells, builds the target under the root it is given, and
 * marks targets that leave that root as refused. PathAfterProductFolder gives the part of an entry
 * after the product folder name. StagedPathOfListedEntry names where a version stages the listed
 * file. Each test walks a table under SCOPED_TRACE, so a failure names its entry.
 */
#include "updater/rules/deletion_entry.h"

#include <gtest/gtest.h>

namespace qou {
namespace {

// Roots passed to the planner. Targets are built under these whatever drive or Program Files
// spelling the entry carries, so "C:\Program Files\..." still lands under the (x86) root.
constexpr const char* kProgram = "C:\\Program Files (x86)\\Quelto Player";
constexpr const char* kData = "C:\\ProgramData\\Quelto Player";

struct EntryCase {
  const char* entry;
  ListedFolder folder;
  const char* target;  // unused when folder is None
  bool refused;
};

// Forward slashes come out as backslashes in every target. A refused entry still returns its
// target with the climbing or drive text kept after the root, so the log can show what was
// refused; "music/../../../evil.txt" comes back with backslashes and refused set.
const EntryCase kEntryCases[] = {
    // Forms the list producer writes.
    {"Program Files/Quelto Player/bin/old.dll", ListedFolder::Program,
     "C:\\Program Files (x86)\\Quelto Player\\bin\\old.dll", false},
    {"Program Files\\Quelto Player\\bin\\old.dll", ListedFolder::Program,
     "C:\\Program Files (x86)\\Quelto Player\\bin\\old.dll", false},
    {"ProgramData\\Quelto Player\\music\\a.bin", ListedFolder::Data, "C:\\ProgramData\\Quelto Player\\music\\a.bin",
     false},
    {"ProgramData/Quelto Player/music/a.bin", ListedFolder::Data, "C:\\ProgramData\\Quelto Player\\music\\a.bin",
     false},
    {"C:\\Program Files\\Quelto Player\\x.dll", ListedFolder::Program, "C:\\Program Files (x86)\\Quelto Player\\x.dll",
     false},
    // Both names: a program-folder entry.
    {"Program Files\\Quelto Player\\ProgramData\\y.txt", ListedFolder::Program,
     "C:\\Program Files (x86)\\Quelto Player\\ProgramData\\y.txt", false},
    {"ProgramData\\Program Files\\Quelto Player\\z", ListedFolder::Program, "C:\\Program Files (x86)\\Quelto Player\\z",
     false},
    // Neither name, or another letter case: ignored.
    {"Windows\\Quelto Player\\x.dll", ListedFolder::None, "", false},
    {"", ListedFolder::None, "", false},
    {"program files\\Quelto Player\\x.dll", ListedFolder::None, "", false},
    // Without the product folder name the target is the folder itself (its removal fails).
    {"Program Files\\Other\\x.dll", ListedFolder::Program, "C:\\Program Files (x86)\\Quelto Player\\", false},
    {"ProgramData\\Quelto Player", ListedFolder::Data, "C:\\ProgramData\\Quelto Player\\", false},
    // Names that only look like climbing stay inside.
    {"ProgramData\\Quelto Player\\a..b\\c.txt", ListedFolder::Data, "C:\\ProgramData\\Quelto Player\\a..b\\c.txt",
     false},
    {"ProgramData\\Quelto Player\\.config\\c.txt", ListedFolder::Data, "C:\\ProgramData\\Quelto Player\\.config\\c.txt",
     false},
    // Leaving the folder: refused.
    {"Program Files\\Quelto Player\\..\\..\\Windows\\system.ini", ListedFolder::Program,
     "C:\\Program Files (x86)\\Quelto Player\\..\\..\\Windows\\system.ini", true},
    {"ProgramData/Quelto Player/music/../../../evil.txt", ListedFolder::Data,
     "C:\\ProgramData\\Quelto Player\\music\\..\\..\\..\\evil.txt", true},
    {"ProgramData\\Quelto Player\\..", ListedFolder::Data, "C:\\ProgramData\\Quelto Player\\..", true},
    {"ProgramData\\Quelto Player\\a\\.. \\b", ListedFolder::Data, "C:\\ProgramData\\Quelto Player\\a\\.. \\b", true},
    {"ProgramData\\Quelto Player\\...", ListedFolder::Data, "C:\\ProgramData\\Quelto Player\\...", true},
    {"ProgramData\\Quelto Player\\C:\\Windows\\win.ini", ListedFolder::Data,
     "C:\\ProgramData\\Quelto Player\\C:\\Windows\\win.ini", true},
    {"ProgramData\\Quelto Player\\a.txt:stream", ListedFolder::Data, "C:\\ProgramData\\Quelto Player\\a.txt:stream",
     true},
    {"ProgramData\\Quelto Player\\\\Windows\\win.ini", ListedFolder::Data,
     "C:\\ProgramData\\Quelto Player\\\\Windows\\win.ini", true},
    {"ProgramData\\Quelto Player//server/share/x", ListedFolder::Data,
     "C:\\ProgramData\\Quelto Player\\\\server\\share\\x", true},
};

// For an entry that names neither folder, only the folder is compared; target and refused are left
// unchecked there.
TEST(DeletionEntry, PlansTargetsAndRefusesEscapes) {
  for (const EntryCase& c : kEntryCases) {
    SCOPED_TRACE(c.entry);
    const ListedRemoval removal = PlanListedRemoval(c.entry, kProgram, kData);
    EXPECT_EQ(removal.folder, c.folder);
    if (c.folder == ListedFolder::None) continue;
    EXPECT_EQ(removal.target, c.target);
    EXPECT_EQ(removal.refused, c.refused);
  }
}

// The result is what follows the first occurrence of the product folder name, with one character
// skipped whatever it is: "|" is dropped like a separator, and a later repeat of the name stays in
// the result. The match is case-sensitive, so a lower-case spelling, or the name with nothing
// after it, yields an empty string.
TEST(DeletionEntry, PathAfterProductFolderSkipsOneSeparatorOfAnyKind) {
  const struct {
    const char* entry;
    const char* relative;
  } cases[] = {
      {"Program Files/Quelto Player/bin/old.dll", "bin\\old.dll"},
      {"Program Files\\Quelto Player|bin/old.dll", "bin\\old.dll"},
      {"Program Files\\Quelto Player\\", ""},
      {"Program Files\\Quelto Player", ""},
      {"Program Files\\quelto player\\a", ""},
      {"x\\Quelto Player\\a\\Quelto Player\\b", "a\\Quelto Player\\b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(PathAfterProductFolder(c.entry), c.relative);
  }
}

// The staged path is rebuilt from the chosen folder name, the product folder name and the part
// after it, with separators made backslashes and any drive dropped. A ProgramData segment between
// them disappears. An entry with nothing after the product folder, or naming neither folder, gives
// an empty path.
TEST(DeletionEntry, StagedPathNamesWhereAVersionStagesTheListedFile) {
  const struct {
    const char* entry;
    const char* staged;
  } cases[] = {
      {"Program Files/Quelto Player/qolauncher.exe", "Program Files\\Quelto Player\\qolauncher.exe"},
      {"C:\\ProgramData\\Quelto Player\\music\\a.bin", "ProgramData\\Quelto Player\\music\\a.bin"},
      // Both names: a program-folder entry, as for the removal.
      {"Program Files\\ProgramData\\Quelto Player\\x.dll", "Program Files\\Quelto Player\\x.dll"},
      {"Program Files\\Quelto Player\\", ""},
      {"Windows\\Quelto Player\\x.dll", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(StagedPathOfListedEntry(c.entry), c.staged);
  }
}

}  // namespace
}  // namespace qou
