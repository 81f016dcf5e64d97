// Who may answer on the player's port, and which leftover "MivoPlayer.exe" stops the start.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "leftover_player.h"
#include "player_lineage.h"

namespace {

using qol::ProcessRow;
using qol::StartedProcess;

// The launcher started the player, id 40, at time 1000.
constexpr StartedProcess kPlayer{40, 1000};

// Each table row is {process id, parent id, creation time}, matching kPlayer's {id, time}; peer is
// the id answering on the port.
struct LineageCase {
  const char* name;
  unsigned long peer;
  std::vector<ProcessRow> table;
  bool ours;
};

TEST(PlayerLineage, StartedPlayerAndItsDescendantsOnly) {
  // The started id counts by itself, even when it is missing from the snapshot. A descendant
  // counts only if every parent on its chain up to the player was created no later than its child
  // (the same tick is allowed) and the player came no later than its child. Its first child is
  // compared with kPlayer's time even when the player's own row is gone. A parent created after
  // its child, a missing parent, an unknown time of 0, a process that is its own parent and a
  // cycle all count as not ours, so the walk must end on each of them.
  const std::vector<LineageCase> cases = {
      {"the started player", 40, {{40, 8, 1000}}, true},
      {"the started player, not in the snapshot", 40, {}, true},
      {"its child", 41, {{40, 8, 1000}, {41, 40, 1200}}, true},
      {"its child, created in the same tick", 41, {{40, 8, 1000}, {41, 40, 1000}}, true},
      {"its child, the player already ended", 41, {{41, 40, 1200}}, true},
      {"a grandchild", 42, {{40, 8, 1000}, {41, 40, 1200}, {42, 41, 1300}}, true},
      {"a stranger", 77, {{40, 8, 1000}, {77, 8, 900}}, false},
      {"a stranger started after the player", 77, {{40, 8, 1000}, {77, 8, 1500}}, false},
      {"a child of an earlier owner of the player's id", 50, {{40, 8, 1000}, {50, 40, 600}}, false},
      {"a grandchild whose parent's id now names a newer process",
       42,
       {{40, 8, 1000}, {41, 40, 1400}, {42, 41, 1300}},
       false},
      {"a grandchild whose parent is gone", 42, {{40, 8, 1000}, {42, 41, 1300}}, false},
      {"a chain whose creation time is unknown", 42, {{40, 8, 1000}, {41, 40, 0}, {42, 41, 1300}}, false},
      {"a peer with an unknown creation time", 41, {{40, 8, 1000}, {41, 40, 0}}, false},
      {"a peer not in the snapshot", 41, {{40, 8, 1000}}, false},
      {"a process that is its own parent", 9, {{40, 8, 1000}, {9, 9, 1100}}, false},
      {"ids of one creation time in a circle", 60, {{40, 8, 1000}, {60, 61, 1100}, {61, 60, 1100}}, false},
  };
  for (const LineageCase& c : cases) {
    EXPECT_EQ(qol::IsStartedOrDescendant(c.peer, kPlayer, c.table), c.ours) << c.name;
  }
}

TEST(PlayerLineage, WithoutAStartedPlayerNoProcessCounts) {
  const std::vector<ProcessRow> table = {{40, 8, 1000}, {41, 40, 1200}};
  // Without a started player no id counts, not even the player's own id 40.
  EXPECT_FALSE(qol::IsStartedOrDescendant(40, std::nullopt, table));
  EXPECT_FALSE(qol::IsStartedOrDescendant(41, std::nullopt, table));
  // A start whose creation time could not be read vouches for nothing either.
  EXPECT_FALSE(qol::IsStartedOrDescendant(41, StartedProcess{40, 0}, table));
}

TEST(LeftoverPlayer, OnlyTheInstalledPlayerWithAWindowStopsTheStart) {
  // A leftover stops the start only if its image path matches the installed path as a whole,
  // ignoring letter case, and it has a window.
  const std::wstring installed = L"C:\\Program Files (x86)\\Quelto Player\\MivoPlayer.exe";
  const struct {
    const char* name;
    const wchar_t* imagePath;
    bool window;
    bool stops;
  } cases[] = {
      {"the installed player with its window", L"C:\\Program Files (x86)\\Quelto Player\\MivoPlayer.exe", true, true},
      {"in another letter case", L"c:\\program files (x86)\\quelto player\\mivoplayer.EXE", true, true},
      {"the installed player without a window", L"C:\\Program Files (x86)\\Quelto Player\\MivoPlayer.exe", false,
       false},
      {"elsewhere with a window", L"C:\\Users\\eve\\MivoPlayer.exe", true, false},
      {"elsewhere without a window", L"C:\\Users\\eve\\MivoPlayer.exe", false, false},
      {"below a folder named like it", L"C:\\Program Files (x86)\\Quelto Player\\MivoPlayer.exe\\x.exe", true, false},
      {"a shorter name", L"C:\\Program Files (x86)\\Quelto Player\\MivoPlayer.ex", true, false},
      {"no path", L"", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qol::IsRunningInstalledPlayer(c.imagePath, installed, c.window), c.stops) << c.name;
  }
  // Without a known installed path nothing stops the start.
  EXPECT_FALSE(qol::IsRunningInstalledPlayer(L"", L"", true));
  // Beside a launcher in a folder of any name, letter case compared as the file system does.
  EXPECT_TRUE(qol::IsRunningInstalledPlayer(L"D:\\Spiele\\\u00c4rger\\MivoPlayer.exe",
                                            L"d:\\spiele\\\u00e4rger\\mivoplayer.exe", true));
  // Case folding goes character by character: ß does not match SS, even though the two are equal
  // in a full Unicode case fold.
  EXPECT_FALSE(qol::IsRunningInstalledPlayer(L"D:\\Stra\u00dfe\\MivoPlayer.exe", L"D:\\STRASSE\\MivoPlayer.exe", true));
}

}  // namespace
