// What is left of an update the launcher handed to the updater: the versions a trusted staging
// record vouches for and whose folders still hold recorded files. The launcher resumes them, and
// a new update run keeps them instead of moving them aside.
#pragma once

#include <string>
#include <vector>

#include "common/staging/staging_record.h"
#include "resume_rule.h"
#include "updater/rules/update_target.h"

namespace qol {

// What of a version is left to apply: its recorded files still staged and its recorded deletion
// list until the record says it is carried out, then the list file. Each staged copy and the
// installed file it replaces, and each listed file still installed, is opened as the updater's
// step needs it, alone, and closed at once. Of a dropped version only its staged copies and list
// count; of a done one (the record then only waits to be settled), the versions file.
// Each probe goes into `fingerprint`.
LeftFiles LeftRecordedFiles(const qo::StagingRecord& record, const qou::UpdateTarget& target,
                            const std::string& version, PendingFingerprint& fingerprint);

// What the record makes of every installed path (update_target.h).
qou::UpdateTarget TargetOf(const qo::StagingRecord& record);

// The versions a new update run keeps staged: every version of a trusted record, in its order, or
// whatever is left when the record cannot vouch now; empty otherwise.
std::vector<std::string> UnfinishedVersions();

}  // namespace qol
