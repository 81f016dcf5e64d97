#pragma once
// Which process may answer on the player's port: the player the launcher started, or a process
// it started in turn. Any user may listen on 127.0.0.1:8124 before the player does, and what the
// answer says decides whether the elevated updater runs.
#include <optional>
#include <vector>

namespace qol {

// One process of a snapshot. creationTime is the process's FILETIME as one number, 0 when it
// could not be read.
struct ProcessRow {
  unsigned long id = 0;
  unsigned long parentId = 0;
  unsigned long long creationTime = 0;
};

// The player the launcher started. The launcher holds its process handle for the whole run, so
// no other process can carry this id after creationTime.
struct StartedProcess {
  unsigned long id = 0;
  unsigned long long creationTime = 0;
};

// True when processId is the started player or descends from it through parents that are still
// in the table. A parent id counts only when that parent was created no later than its child:
// an id whose first owner ended may name a newer process since. Without a started player no
// process counts.
bool IsStartedOrDescendant(unsigned long processId, const std::optional<StartedProcess>& started,
                           const std::vector<ProcessRow>& table);

}  // namespace qol
