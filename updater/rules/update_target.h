// What a trusted staging record makes of every installed path: the content of the last recorded
// version that stages it, or nothing when a later version's deletion list retires it after that.
// Every run of the updater converges towards these targets, in record order, whatever earlier
// runs placed, kept or were killed in; the launcher resumes while a target is not reached.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/sha256.h"
#include "common/staging/staging_record.h"

namespace qou {

struct PathTarget {
  bool absent = false;  // retired: the path ends with no file
  std::string version;  // the version that stages the content, or the one that retires it
  qo::Sha256Digest digest{};
  std::string path;  // the staged path as that version's record spells it (not when absent)
  // An earlier version stages the path too: its copy must learn from the record when this
  // version's step is done, so the step is marked there before its staged copy goes.
  bool contested = false;
};

// What to do with a recorded staged copy of one version.
enum class CopyDecision {
  Place,         // its content is the target, or the later version's step follows it in order
  DropReached,   // that step is done and the installed file holds the path's target
  DropObsolete,  // that step is done and the file changed since: the copy would only undo it
};

class UpdateTarget {
 public:
  // `entriesOf`: a version's deletion-list entries (UTF-8), for versions with a list; the record's
  // own entries where it has them.
  using EntriesOf = std::function<std::vector<std::string>(const std::string& version)>;
  UpdateTarget() = default;
  UpdateTarget(const qo::StagingRecord& record, const EntriesOf& entriesOf);

  // The key of a staged path below a version folder ("Program Files\Quelto Player\a.dll", either
  // separator, any case) or of a deletion-list entry; empty for an entry naming neither folder.
  static std::string KeyOfStagedPath(std::string_view stagedPath);
  static std::string KeyOfEntry(std::string_view entry);

  const PathTarget* Of(const std::string& key) const;
  // Every key with its target, for a walk over all of them.
  const std::map<std::string, PathTarget>& All() const { return m_targets; }

  // A copy of `version` at `key`, where the target is another version's. `laterStepPending`:
  // whether that version's own step is still to come, as the record's progress says;
  // `installedHolds`: whether the installed file now holds the target.
  CopyDecision DecideCopy(const std::string& version, const std::string& key,
                          const std::function<bool(const PathTarget&)>& laterStepPending,
                          const std::function<bool(const PathTarget&)>& installedHolds) const;
  // A deletion-list entry is carried out only when its path ends absent.
  bool RetiresNow(std::string_view entry) const;

 private:
  std::map<std::string, PathTarget> m_targets;
};

}  // namespace qou
