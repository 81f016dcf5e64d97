// A staged tree listed once before it is merged. Each directory keeps the count of files below it
// that are still staged, so the test "does this folder still hold a file" after every moved file
// reads a number instead of listing the folder again: listing what is left after each of n files
// in one folder costs n * n, and the merge stays linear.
#pragma once

#include <string>
#include <vector>

namespace qou {

struct StagedNode {
  std::wstring name;
  bool directory = false;
  bool reparsePoint = false;         // junction or symbolic link: never entered, counted or moved
  int filesLeft = 0;                 // directories: staged files anywhere below
  std::vector<StagedNode> children;  // directories: the entries in listing order
};

// Lists `directory` and everything below it (not behind reparse points) into `root`. False when
// the directory itself cannot be listed.
bool ListStagedTree(const std::wstring& directory, StagedNode& root);

}  // namespace qou
