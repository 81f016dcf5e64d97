// Whether the launcher takes up an update the updater left unfinished. Everyone may write the
// versions file and version folders in C:\Windows\Temp, so leftovers alone never start the
// elevated updater: a trusted staging record must name the version and still find one of its
// recorded files or list entries left, whether or not the update was handed over (the resume
// count below HKEY_LOCAL_MACHINE). A resume is only worth a start when something could be put in
// place now: files that other programs still hold wait for a start after they let go, however
// many starts that takes, and the player starts meanwhile.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/staging/staging_record.h"

namespace qol {

enum class ResumeVerdict {
  NothingLeft,      // no listed version holds staged files
  NeverHandedOver,  // staged files no trusted record vouches for, and no update was handed over
  RecordNotTrusted,
  NotRecorded,     // the record names none of the versions left, or none still holds a recorded file
  UpdaterJustRan,  // started by the updater right after its run: it did what it could
  LimitReached,    // resumed the limit of times in a row without progress
  StillInUse,      // every recorded file left is held by another program: nothing could be applied
  Resume,
};

// What is left of a recorded version: no recorded file, only files other programs hold (the
// staged copy or the installed file it replaces), or some file that could be put in place now.
enum class LeftFiles { None, AllHeld, SomeFree };

struct ResumeFacts {
  std::optional<int> resumes;   // the resume count; nothing when no update was handed over (counts as 0)
  bool updaterJustRan = false;  // the updater's mark that it started this launcher
  int limit = 0;
};

struct ResumePlan {
  ResumeVerdict verdict = ResumeVerdict::NothingLeft;
  // The versions the verdict is about: those left, or the vouched for ones from UpdaterJustRan on.
  std::vector<std::string> versions;
};

// `left`: the versions file's versions that still hold staged files, in order.
// `leftFiles`: what of a version's recorded files is left in its folder.
ResumePlan PlanResume(const ResumeFacts& facts, const std::vector<std::string>& left,
                      const qo::LoadedStagingRecord& record,
                      const std::function<LeftFiles(const std::string& version)>& leftFiles);

// "1.1.3.3, 1.1.3.4": for the log lines.
std::string JoinVersions(const std::vector<std::string>& versions);

}  // namespace qol
