/*
 * Decides whether a staged version still has something to apply. VersionsLeftToApply keeps each
 * plain folder name of the versions file that has a deletion list or a usable staged file.
 * VersionHoldsStagedFiles checks the data and program trees, each only after IsPlainStagedPath
 * finds every folder down to it plain, and HoldsUsableFileBelow walks a tree depth first, skipping
 * reparse entries, until a file passes CheckStagedFile.
 */
#include "common/staging/staged_tree.h"

#include <algorithm>

#include "common/files/directory_listing.h"
#include "common/base/path_limits.h"
#include "common/paths/staging_paths.h"
#include "common/text/text_convert.h"
#include "common/text/version_line.h"

namespace qo {
namespace {

// Room kept after a destination path; its length, 4, is added to both the narrow and the wide
// size.
constexpr std::wstring_view kTempSuffix = L".tmp";

bool FitsWithTemp(const std::string& narrow, const std::wstring& wide, size_t extra) {
  return FitsNarrowPath(narrow.size() + extra, wide.size() + extra);
}

bool HoldsUsableFileBelow(const std::wstring& directory, const std::wstring& destination) {
  const DirectoryListing listing(directory);
  for (const WIN32_FIND_DATAW& entry : listing.Entries()) {
    if (IsReparseEntry(entry)) continue;
    const std::wstring source = directory + L"\\" + entry.cFileName;
    // The entry name is appended directly, so destination must end with a backslash, as the
    // recursion's target does.
    const std::wstring target = destination + entry.cFileName;
    if (IsDirectoryEntry(entry)) {
      // A subfolder without a usable file lets the search go on with the next entry.
      if (HoldsUsableFileBelow(source, target + L"\\")) return true;
      continue;
    }
    std::string narrowSource;
    std::string narrowTarget;
    if (CheckStagedFile(source, target, narrowSource, narrowTarget) == StagedFileCheck::Usable) return true;
  }
  return false;
}

}  // namespace

StagedFileCheck CheckStagedFile(const std::wstring& source, const std::wstring& destination, std::string& narrowSource,
                                std::string& narrowDestination) {
  // Placed through the wide paths: a narrow form that is not exact only goes into log lines.
  if (!NarrowExactly(source, narrowSource)) narrowSource = ToActiveCodePageNoBestFit(source);
  if (!NarrowExactly(destination, narrowDestination)) narrowDestination = ToActiveCodePageNoBestFit(destination);
  // The source is measured as it is and the destination with the ".tmp" length added, so a
  // destination can be refused where an equally long source fits.
  if (!FitsWithTemp(narrowSource, source, 0) || !FitsWithTemp(narrowDestination, destination, kTempSuffix.size()))
    return StagedFileCheck::PathTooLong;
  return StagedFileCheck::Usable;
}

bool HoldsUsableStagedFile(const std::wstring& tree, const std::wstring& mergeRoot) {
  return HoldsUsableFileBelow(tree, mergeRoot);
}

bool IsPlainStagedPath(const std::wstring& versionFolder, std::wstring_view below) {
  std::wstring path = versionFolder;
  size_t from = 0;
  for (;;) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        IsReparsePoint(attributes))
      return false;
    // An empty below checks only the version folder.
    if (from >= below.size()) return true;
    // Example for below a\b: the version folder is checked, then folder\a, then folder\a\b, after
    // which from (4) passes the size (3) and the walk ends.
    const size_t end = std::min(below.find(L'\\', from), below.size());
    path += L"\\";
    path += below.substr(from, end - from);
    from = end + 1;
  }
}

bool VersionHoldsStagedFiles(const std::string& version) {
  const std::wstring folder = FromActiveCodePage(VersionFolderPath(version));
  const struct {
    std::wstring_view below;
    const wchar_t* mergeRoot;
  } trees[] = {{kStagedDataBelowW, kDataMergeRoot}, {kStagedProgramBelowW, kProgramMergeRoot}};
  for (const auto& tree : trees) {
    // A tree is walked only when its path checked plain; either tree with a usable file is enough.
    if (IsPlainStagedPath(folder, tree.below) &&
        HoldsUsableStagedFile(folder + L"\\" + std::wstring(tree.below), tree.mergeRoot))
      return true;
  }
  return false;
}

std::vector<std::string> VersionsWithStagedFiles(const std::vector<std::string>& versions) {
  std::vector<std::string> left;
  for (const std::string& version : versions) {
    if (VersionHoldsStagedFiles(version)) left.push_back(version);
  }
  return left;
}

std::vector<std::string> VersionsLeftToApply() {
  std::vector<std::string> left;
  MarkerLineReader reader(kVersionsFileUpdaterSpelling);
  std::string line;
  while (reader.Next(line)) {
    if (line.empty() || !IsPlainFolderName(line)) continue;
    const DWORD list = GetFileAttributesW(FromActiveCodePage(DeletionListPath(line)).c_str());
    // Only the list's existence as a non-folder counts here; its content is not checked.
    const bool listLeft = list != INVALID_FILE_ATTRIBUTES && (list & FILE_ATTRIBUTE_DIRECTORY) == 0;
    // A present list skips the folder walk.
    if (listLeft || VersionHoldsStagedFiles(line)) left.push_back(line);
  }
  return left;
}

}  // namespace qo
