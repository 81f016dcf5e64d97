// An update the updater left unfinished (killed, or files held open) is taken up again at the
// next start, before the player starts: the same hand-over as after a download. Only what the
// launcher itself handed over and the trusted staging record vouches for is resumed
// (resume_rule.h); leftovers anyone could have made in C:\Windows\Temp start no updater. Files
// other programs still hold start the player instead, and so does the launcher the updater
// starts after its run; the resume count limits resumes in a row that make no progress.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "common/staging/resume_count.h"
#include "common/staging/staged_tree.h"
#include "common/paths/staging_paths.h"
#include "common/staging/staging_record_store.h"
#include "qolauncher_dlg.h"
#include "resume_rule.h"
#include "unfinished_update.h"
#include "updater_handoff.h"

bool CqolauncherDlg::ResumeUnfinishedUpdate() {
  // Taken whatever follows: the mark is for this start only.
  const bool updaterJustRan = qo::TakeUpdaterRelaunch();
  const std::vector<std::string> left = qo::VersionsLeftToApply();
  if (left.empty()) return false;
  const qo::LoadedStagingRecord record = qo::LoadStagingRecord();
  const std::optional<int> resumes = qo::ReadResumeCount();
  const qou::UpdateTarget target = qol::TargetOf(record.record);
  const qol::ResumePlan plan = qol::PlanResume(
      {resumes, updaterJustRan, qo::kResumeLimit}, left, record,
      [&](const std::string& version) { return qol::LeftRecordedFiles(record.record, target, version); });
  const std::string versions = qol::JoinVersions(plan.versions);
  switch (plan.verdict) {
    case qol::ResumeVerdict::NothingLeft:
      return false;
    case qol::ResumeVerdict::NeverHandedOver:
      // A download that stopped half way, or files someone put there: never installed.
      WriteLogF("Staged versions (%s) were never handed to the updater, not resumed\r\n", versions.c_str());
      return false;
    case qol::ResumeVerdict::RecordNotTrusted:
      WriteLogF("Unfinished update (%s): not resumed, staging record: %s\r\n", versions.c_str(),
                qo::RecordTrustText(record.trust));
      return false;
    case qol::ResumeVerdict::NotRecorded:
      WriteLogF("Unfinished update (%s): no file the staging record names, not resumed\r\n", versions.c_str());
      return false;
    case qol::ResumeVerdict::UpdaterJustRan:
      WriteLogF("Unfinished update (%s): the updater has just run, starting the player\r\n", versions.c_str());
      return false;
    case qol::ResumeVerdict::LimitReached:
      WriteLogF("Unfinished update (%s): resumed %d times already, starting normally\r\n", versions.c_str(),
                resumes.value_or(0));
      return false;
    case qol::ResumeVerdict::StillInUse:
      // Nothing could be applied now; the first start after the holder lets go resumes.
      WriteLogF("Unfinished update (%s): its files are still in use, starting the player\r\n", versions.c_str());
      return false;
    case qol::ResumeVerdict::Resume:
      break;
  }
  const int resume = resumes.value_or(0) + 1;
  WriteLogF("Unfinished update (%s): resuming it (%d/%d)\r\n", versions.c_str(), resume, qo::kResumeLimit);
  if (const unsigned long error = qo::WriteResumeCount(resume)) {
    // Uncounted resumes could hand over at every start for ever: the player starts instead.
    WriteLogF("Resume count not written (code:%lu)\r\n", error);
    WriteLogF("Unfinished update (%s): not resumed, starting the player\r\n", versions.c_str());
    return false;
  }
  if (qol::RunHandOver(qol::LauncherHandOverSteps(), qol::WithoutUpdater::GoOn)) return true;
  // Neither updater nor player would run otherwise.
  WriteLogF("Unfinished update (%s): no updater started, starting the player\r\n", versions.c_str());
  return false;
}
