#include "player_lineage.h"

#include <algorithm>

namespace qol {
namespace {

const ProcessRow* FindRow(const std::vector<ProcessRow>& table, unsigned long id) {
  const auto found = std::find_if(table.begin(), table.end(), [id](const ProcessRow& row) { return row.id == id; });
  return found != table.end() ? &*found : nullptr;
}

}  // namespace

bool IsStartedOrDescendant(unsigned long processId, const std::optional<StartedProcess>& started,
                           const std::vector<ProcessRow>& table) {
  if (!started || started->creationTime == 0) return false;
  if (processId == started->id) return true;
  const ProcessRow* row = FindRow(table, processId);
  // Each step goes to a process no newer than the last; the table's size bounds the walk should
  // ids of one creation time form a circle.
  for (std::size_t step = 0; row != nullptr && step <= table.size(); ++step) {
    if (row->creationTime == 0 || row->parentId == row->id) return false;
    // The started id is ours from its creation on, also once the player itself has ended.
    if (row->parentId == started->id) return row->creationTime >= started->creationTime;
    const ProcessRow* parent = FindRow(table, row->parentId);
    if (parent == nullptr || parent->creationTime == 0 || parent->creationTime > row->creationTime) return false;
    row = parent;
  }
  return false;
}

}  // namespace qol
