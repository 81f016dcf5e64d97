/*
 * Decides how the apply treats each versions-file line, which lines survive it, and which version
 * label remains once unreachable versions are settled.
 */
#include "updater/rules/versions_rules.h"

#include "common/text/version_line.h"

namespace qou {

VersionLineUse UseOfVersionLine(std::string_view line) {
  if (line.empty()) return VersionLineUse::Skip;
  // The updater runs elevated and moves files out of the folder a line names.
  return IsPlainFolderName(line) ? VersionLineUse::Follow : VersionLineUse::Refuse;
}

std::vector<std::string> VersionsToKeep(const std::vector<std::string>& applied,
                                        const std::set<std::string>& recordedLeft,
                                        const std::set<std::string>& listsLeft,
                                        const std::function<bool(const std::string&)>& holdsStagedFiles) {
  std::vector<std::string> keep;
  for (const std::string& version : applied) {
    // A version with a list left is kept regardless; holdsStagedFiles is asked only for versions
    // with recorded files left.
    if (listsLeft.count(version) != 0 || (recordedLeft.count(version) != 0 && holdsStagedFiles(version)))
      keep.push_back(version);
  }
  return keep;
}

std::string LabelAfterSettling(const std::vector<std::string>& order, const std::set<std::string>& neverInFull,
                               const std::string& base) {
  std::string label = base;
  for (const std::string& version : order) {
    // Example: order {a, b, c} with neverInFull {b} gives a; with b first, base is returned
    // unchanged.
    if (neverInFull.count(version) != 0) break;
    label = version;
  }
  return label;
}

}  // namespace qou
