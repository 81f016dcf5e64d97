// An update the updater left unfinished (killed, or files held open) is taken up again at the
// next start, before the player starts: the same hand-over as after a download. Only what the
// launcher itself handed over and the trusted staging record vouches for is resumed
// (resume_rule.h); leftovers anyone could have made in C:\Windows\Temp start no updater. Files
// other programs still hold start the player instead, and so does the launcher the updater
// starts after its run; after resumes in a row that made no progress the launcher pauses: it
// resumes again when what is pending or who holds it changes, or after a back-off.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/staging/resume_count.h"
#include "common/staging/staging_record.h"
#include "launch_log.h"
#include "resume_rule.h"

namespace qol {

// What resuming needs from the system: the registry's marks, the staged versions, the record and
// the hand-over.
class ResumeHost {
 public:
  virtual ~ResumeHost() = default;
  // Whether the updater marked that it started this launcher; the mark is removed either way.
  virtual bool TakeUpdaterRelaunch() = 0;
  // The versions file's versions that still hold staged files, in order.
  virtual std::vector<std::string> VersionsLeftToApply() = 0;
  virtual qo::LoadedStagingRecord LoadStagingRecord() = 0;
  // Nothing when no update is handed over.
  virtual std::optional<int> ReadResumeCount() = 0;
  // 0, or the system error code.
  virtual unsigned long WriteResumeCount(int count) = 0;
  virtual qo::ResumePause ReadResumePause() = 0;
  // 0, or the system error code.
  virtual unsigned long WriteResumePause(const qo::ResumePause& pause) = 0;
  // What of a version's recorded files is left; the record outlives the function.
  virtual std::function<LeftFiles(const std::string& version)> LeftFilesOf(const qo::StagingRecord& record) = 0;
  // What the probes of LeftFilesOf saw so far: the pending files and whether each was held.
  virtual std::uint64_t ProbedFingerprint() = 0;
  // Kills the player, copies and starts the updater; true when it ended the process.
  virtual bool HandOver() = 0;
};

class UpdateResume {
 public:
  UpdateResume(ResumeHost& host, LaunchLog& log);

  // True when the update was handed over again.
  bool Run();

 private:
  // True when the update was handed over; counts the resume first.
  bool Resume(const ResumePlan& plan, std::optional<int> resumes, std::uint64_t fingerprint);

  ResumeHost& m_host;
  LaunchLog& m_log;
};

}  // namespace qol
