// Staging as the player's update client does it, step by step in its order, so that a run cut off
// half way leaves what the client's would: the kept record stored again, the versions file naming
// the kept versions and then each version once its package is verified, the version's old folder
// moved aside and the new one extracted, and only then the version's entries in the record (a
// kept version's old ones give way in the same store), its deletion list and the installed
// version's label.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "launcher_sequence_model.h"

namespace qoutest::sequence {

std::wstring InstalledPath(const std::vector<Slot>& pool, SlotName name);
std::wstring StagedPath(const std::string& version, const std::vector<Slot>& pool, SlotName name);
std::wstring DeletionListPath(const std::string& version);

struct ClientRun {
  std::vector<Version> versions;  // in the order the server lists them
  // The last version's extraction fails, or the player is killed, after this many of its files.
  std::optional<std::size_t> cutOffAfter;
  std::string asideSuffix;  // the "_aside_<16 hex>" name for an old folder in the way
};

struct ClientOutcome {
  std::vector<std::string> staged;  // the versions staged in full, in order
  bool stopped = false;             // the record could not be read: nothing was touched
  std::string problem;              // what failed for reasons of the test's own
};

// `unsignedPlayer`: the bytes a refused version stages as its player.
ClientOutcome RunUpdateClient(const ClientRun& run, const std::vector<Slot>& pool, const std::string& unsignedPlayer);

}  // namespace qoutest::sequence
