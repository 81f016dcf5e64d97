// Staging as the player's update client does it, step by step in its order: the kept record stored
// again, the versions file naming the kept versions and then each version once its package is
// verified, the version extracted, and only then the version's entries in the record, its
// deletion list and the installed version's label.
#pragma once

#include <string>
#include <vector>

#include "launcher_sequence_model.h"

namespace qoutest::sequence {

std::wstring InstalledPath(const std::vector<Slot>& pool, SlotName name);
std::wstring StagedPath(const std::string& version, const std::vector<Slot>& pool, SlotName name);
std::wstring DeletionListPath(const std::string& version);

struct ClientOutcome {
  std::vector<std::string> staged;  // the versions staged in full, in order
  bool stopped = false;             // the record could not be read: nothing was touched
  std::string problem;              // what failed for reasons of the test's own
};

// `versions` in the order the server lists them; `unsignedPlayer`: the bytes a refused version
// stages as its player.
ClientOutcome RunUpdateClient(const std::vector<Version>& versions, const std::vector<Slot>& pool,
                              const std::string& unsignedPlayer);

}  // namespace qoutest::sequence
