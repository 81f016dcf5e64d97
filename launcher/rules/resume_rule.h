// Whether the launcher takes up an update the updater left unfinished. Everyone may write the
// versions file and version folders in C:\Windows\Temp, so leftovers alone never start the
// elevated updater: the update must have been handed over (the resume count below
// HKEY_LOCAL_MACHINE) and a trusted staging record must name the version and still find one of
// its recorded files in place.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/staging_record.h"

namespace qol {

enum class ResumeVerdict {
  NothingLeft,      // no listed version holds staged files
  NeverHandedOver,  // staged files, but no update was handed over (a download that stopped, or planted)
  RecordNotTrusted,
  NotRecorded,   // the record names none of the versions left, or none still holds a recorded file
  LimitReached,  // resumed the limit of times in a row already
  Resume,
};

struct ResumePlan {
  ResumeVerdict verdict = ResumeVerdict::NothingLeft;
  // The versions the verdict is about: those left (vouched for ones when LimitReached or Resume).
  std::vector<std::string> versions;
};

// `left`: the versions file's versions that still hold staged files, in order.
// `holdsRecordedFile`: whether a version's folder still holds a file the record names.
ResumePlan PlanResume(std::optional<int> resumes, const std::vector<std::string>& left,
                      const qo::LoadedStagingRecord& record,
                      const std::function<bool(const std::string& version)>& holdsRecordedFile, int limit);

// "1.1.3.3, 1.1.3.4": for the log lines.
std::string JoinVersions(const std::vector<std::string>& versions);

}  // namespace qol
