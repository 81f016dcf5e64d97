// What is left of an update the launcher handed to the updater: the versions a trusted staging
// record vouches for and whose folders still hold recorded files. The launcher resumes them, and
// a new update run keeps them instead of moving them aside.
#pragma once

#include <string>
#include <vector>

#include "common/staging_record.h"
#include "resume_rule.h"

namespace qol {

// What of a version is left to apply: its recorded files still staged and its recorded deletion
// list while it is kept. Each staged copy and the installed file it replaces, and each listed
// file still installed, is opened as the updater would open it and closed at once.
LeftFiles LeftRecordedFiles(const qo::StagingRecord& record, const std::string& version);

// The versions of the versions file that an update handed over left unfinished and the trusted
// record vouches for, in order; empty when none or when no update was handed over.
std::vector<std::string> UnfinishedVersions();

}  // namespace qol
