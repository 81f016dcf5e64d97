// What is left of an update the launcher handed to the updater: the versions a trusted staging
// record vouches for and whose folders still hold recorded files. The launcher resumes them, and
// a new update run keeps them instead of moving them aside.
#pragma once

#include <string>
#include <vector>

#include "common/staging_record.h"
#include "resume_rule.h"

namespace qol {

// Probes each recorded file still staged: its staged copy and the installed file it replaces
// are opened as the updater would open them and closed at once.
LeftFiles LeftRecordedFiles(const qo::StagingRecord& record, const std::string& version);

// The versions of the versions file that an update handed over left unfinished and the trusted
// record vouches for, in order; empty when none or when no update was handed over.
std::vector<std::string> UnfinishedVersions();

}  // namespace qol
