/*
 * Turns one deletion-list line into paths. ClassifyListedEntry picks the installed folder by
 * substring, PathAfterProductFolder takes what follows the product folder name, and
 * IsContainedRelativePart checks that this part stays inside its folder. PlanListedRemoval joins
 * these into a target under the given folder and flags it refused when it is not contained.
 * StagedPathOfListedEntry maps the same line to its place below a version folder.
 */
#include "updater/rules/deletion_entry.h"

#include "common/paths/staging_paths.h"

namespace qou {

namespace {

constexpr std::string_view kProductFolderName = "Quelto Player";

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Windows drops trailing dots and blanks from a name, so ".. " or "..." can reach the parent.
bool ClimbsOut(std::string_view component) {
  // ". ." and "... " count as climbing out; ".", an empty name and "a.." do not.
  int dots = 0;
  for (char c : component) {
    if (c == '.')
      ++dots;
    else if (c != ' ')
      return false;
  }
  return dots >= 2;
}

}  // namespace

ListedFolder ClassifyListedEntry(std::string_view entry) {
  if (entry.find("Program Files") != std::string_view::npos) return ListedFolder::Program;
  if (entry.find("ProgramData") != std::string_view::npos) return ListedFolder::Data;
  return ListedFolder::None;
}

std::string PathAfterProductFolder(std::string_view entry) {
  const size_t at = entry.find(kProductFolderName);
  if (at == std::string_view::npos) return {};
  // The +1 skips the one character after the name as its separator: a line ending in the product
  // name, "\bin/a.dll" gives "bin\a.dll".
  const size_t from = at + kProductFolderName.size() + 1;
  if (from >= entry.size()) return {};
  std::string relative(entry.substr(from));
  for (char& c : relative) {
    if (c == '/') c = '\\';
  }
  return relative;
}

bool IsContainedRelativePart(std::string_view relative) {
  if (!relative.empty() && IsSeparator(relative.front())) return false;
  if (relative.find(':') != std::string_view::npos) return false;
  size_t start = 0;
  // The <= also checks the empty component after a final separator; empty components never count
  // as climbing.
  while (start <= relative.size()) {
    size_t end = start;
    while (end < relative.size() && !IsSeparator(relative[end]))
      ++end;
    if (ClimbsOut(relative.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

std::string StagedPathOfListedEntry(std::string_view entry) {
  const ListedFolder folder = ClassifyListedEntry(entry);
  const std::string relative = PathAfterProductFolder(entry);
  // Either an unknown folder or a missing relative part gives an empty path.
  if (folder == ListedFolder::None || relative.empty()) return {};
  return std::string(folder == ListedFolder::Program ? qo::kStagedProgramBelow : qo::kStagedDataBelow) + '\\' +
         relative;
}

ListedRemoval PlanListedRemoval(std::string_view entry, std::string_view programFolder, std::string_view dataFolder) {
  ListedRemoval removal;
  removal.folder = ClassifyListedEntry(entry);
  if (removal.folder == ListedFolder::None) return removal;
  const std::string relative = PathAfterProductFolder(entry);
  // The target is filled in even when the relative part is empty or refused; refused alone carries
  // the containment verdict.
  removal.target = std::string(removal.folder == ListedFolder::Program ? programFolder : dataFolder);
  removal.target += '\\';
  removal.target += relative;
  removal.refused = !IsContainedRelativePart(relative);
  return removal;
}

}  // namespace qou
