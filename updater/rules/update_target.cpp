#include "updater/rules/update_target.h"

#include "common/text/name_fold.h"
#include "updater/rules/deletion_entry.h"

#include <set>

namespace qou {
namespace {

// One key for every spelling that names the same file on Windows.
std::string FoldedWithBackslashes(std::string_view path) {
  std::string key = qo::FoldedName(path);
  for (char& c : key) {
    if (c == '/') c = '\\';
  }
  return key;
}

}  // namespace

UpdateTarget::UpdateTarget(const qo::StagingRecord& record, const EntriesOf& entriesOf) {
  std::set<std::string> staged;  // keys an earlier version stages
  // In record order; within a version its list comes before its staged trees, as they are applied.
  for (const std::string& version : record.Versions()) {
    // Settled as never to be installed: the path keeps what the versions before it made of it.
    if (record.IsDropped(version)) continue;
    if (record.DeletionListDigest(version) || record.RetiredEntries(version)) {
      for (const std::string& entry : entriesOf(version)) {
        const std::string key = KeyOfEntry(entry);
        if (!key.empty()) m_targets[key] = PathTarget{true, version, {}, {}, staged.count(key) != 0};
      }
    }
    std::vector<std::string> keys;
    for (const std::string& path : record.FilePaths(version)) {
      const std::string key = KeyOfStagedPath(path);
      m_targets[key] = PathTarget{false, version, *record.FileDigest(version, path), path, staged.count(key) != 0};
      keys.push_back(key);
    }
    staged.insert(keys.begin(), keys.end());
  }
}

std::string UpdateTarget::KeyOfStagedPath(std::string_view stagedPath) {
  return FoldedWithBackslashes(stagedPath);
}

std::string UpdateTarget::KeyOfEntry(std::string_view entry) {
  const std::string staged = StagedPathOfListedEntry(entry);
  return staged.empty() ? std::string() : FoldedWithBackslashes(staged);
}

const PathTarget* UpdateTarget::Of(const std::string& key) const {
  const auto at = m_targets.find(key);
  return at == m_targets.end() ? nullptr : &at->second;
}

CopyDecision UpdateTarget::DecideCopy(const std::string& version, const std::string& key,
                                      const std::function<bool(const PathTarget&)>& laterStepPending,
                                      const std::function<bool(const PathTarget&)>& installedHolds) const {
  const PathTarget* target = Of(key);
  if (target == nullptr || (!target->absent && target->version == version)) return CopyDecision::Place;
  // In order, this copy goes in and the later version's step follows it; with that step already
  // done (its copy placed, its list applied), the copy would only bring back what it replaced.
  if (laterStepPending(*target)) return CopyDecision::Place;
  return installedHolds(*target) ? CopyDecision::DropReached : CopyDecision::DropObsolete;
}

bool UpdateTarget::RetiresNow(std::string_view entry) const {
  const PathTarget* target = Of(KeyOfEntry(entry));
  return target == nullptr || target->absent;
}

}  // namespace qou
