#include "updater/src/staged_snapshot.h"

#include "common/files/directory_listing.h"

namespace qou {

bool ListStagedTree(const std::wstring& directory, StagedNode& root) {
  const qo::DirectoryListing listing(directory);
  if (!listing.IsOpen()) return false;
  root.directory = true;
  root.filesLeft = 0;
  root.children.clear();
  root.children.reserve(listing.Entries().size());
  for (const WIN32_FIND_DATAW& entry : listing.Entries()) {
    StagedNode node;
    node.name = entry.cFileName;
    node.directory = qo::IsDirectoryEntry(entry);
    node.reparsePoint = qo::IsReparseEntry(entry);
    // Reparse points stay in the list, uncounted and unlisted, so that the walk can log them.
    if (node.directory && !node.reparsePoint) {
      ListStagedTree(directory + L"\\" + node.name, node);
      root.filesLeft += node.filesLeft;
    } else if (!node.reparsePoint) {
      ++root.filesLeft;
    }
    root.children.push_back(std::move(node));
  }
  return true;
}

}  // namespace qou
