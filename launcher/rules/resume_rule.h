// Whether the launcher takes up an update the updater left unfinished. Everyone may write the
// versions file and version folders in C:\Windows\Temp, so leftovers alone never start the
// elevated updater: a trusted staging record must name the version and still find one of its
// versions not yet done, whether or not the update was handed over (the resume count below
// HKEY_LOCAL_MACHINE). A resume is only worth a start when something could be put in place now:
// files that other programs still hold wait for a start after they let go, however many starts
// that takes, and the player starts meanwhile. Resumes that make no progress pause, never stop.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/staging/staging_record.h"

namespace qol {

enum class ResumeVerdict {
  NothingLeft,      // no listed version holds staged files, and no trusted record names a version
  NeverHandedOver,  // staged files no trusted record vouches for, and no update was handed over
  RecordNotTrusted,
  NotRecorded,     // the trusted record names no version
  UpdaterJustRan,  // started by the updater right after its run: it did what it could
  Paused,          // resumed the limit of times in a row without progress: waiting for a change or the back-off
  StillInUse,      // every recorded file left is held by another program: nothing could be applied
  Resume,
};

// Why a resume goes ahead.
enum class ResumeReason {
  Counted,    // below the limit of resumes without progress
  Changed,    // paused, but what is pending or who holds it changed since the last resume
  BackedOff,  // paused, and the back-off's starts have passed
};

// What is left of a recorded version: no recorded file, only files other programs hold (the
// staged copy or the installed file it replaces), or some file that could be put in place now.
enum class LeftFiles { None, AllHeld, SomeFree };

struct ResumeFacts {
  std::optional<int> resumes;   // the resume count; nothing when no update was handed over (counts as 0)
  bool updaterJustRan = false;  // the updater's mark that it started this launcher
  int limit = 0;
  int skipped = 0;  // starts that passed while paused, since the last resume
  // What the probe saw of the pending files and their holders, now and at the last resume.
  std::uint64_t fingerprint = 0;
  std::optional<std::uint64_t> lastFingerprint;
};

struct ResumePlan {
  ResumeVerdict verdict = ResumeVerdict::NothingLeft;
  // The versions the verdict is about: those left, or the vouched for ones from UpdaterJustRan on.
  std::vector<std::string> versions;
  ResumeReason reason = ResumeReason::Counted;
};

// What the probe saw of the pending files: each one's path and how its probe ended (0: free, else
// the system error code), in probe order. Equal while nothing pending and no holder changed.
class PendingFingerprint {
 public:
  void Add(std::wstring_view path, unsigned long probeResult);
  std::uint64_t Value() const { return m_hash; }

 private:
  void Mix(std::uint64_t unit);
  std::uint64_t m_hash = 14695981039346656037ull;  // FNV-1a's offset basis
};

// While paused, a resume is tried at every this many starts: the pause grows with the resumes
// that made no progress, up to every fourth start, and never ends in giving up.
int StartsBetweenPausedResumes(int resumes, int limit);

// `left`: the versions file's versions that still hold staged files, in order. A trusted record
// vouches for each of its versions not yet done, whatever the temp folder holds: the updater
// settles what is left of it.
// `leftFiles`: what of a version's recorded files is left in its folder.
ResumePlan PlanResume(const ResumeFacts& facts, const std::vector<std::string>& left,
                      const qo::LoadedStagingRecord& record,
                      const std::function<LeftFiles(const std::string& version)>& leftFiles);

// "1.1.3.3, 1.1.3.4": for the log lines.
std::string JoinVersions(const std::vector<std::string>& versions);

}  // namespace qol
