/*
 * Gives the resume logic its host on the real system, mostly by forwarding each call to the
 * matching qo function. The one piece of state is m_fingerprint. LeftFilesOf resets it and passes
 * it to every per-version check of the function it returns. ProbedFingerprint then reads its value
 * after those calls.
 */
#include "resume_host.h"

#include <windows.h>

#include <memory>

#include "common/staging/resume_count.h"
#include "common/staging/staged_tree.h"
#include "common/staging/staging_record_store.h"
#include "unfinished_update.h"
#include "updater_handoff.h"

namespace qol {

bool SystemResumeHost::TakeUpdaterRelaunch() {
  return qo::TakeUpdaterRelaunch();
}

std::vector<std::string> SystemResumeHost::VersionsLeftToApply() {
  return qo::VersionsLeftToApply();
}

qo::LoadedStagingRecord SystemResumeHost::LoadStagingRecord() {
  return qo::LoadStagingRecord();
}

std::optional<int> SystemResumeHost::ReadResumeCount() {
  return qo::ReadResumeCount();
}

unsigned long SystemResumeHost::WriteResumeCount(int count) {
  return qo::WriteResumeCount(count);
}

std::function<LeftFiles(const std::string& version)> SystemResumeHost::LeftFilesOf(const qo::StagingRecord& record) {
  // One target for every version asked about, as the updater builds it once per run.
  auto target = std::make_shared<const qou::UpdateTarget>(TargetOf(record));
  m_fingerprint = qol::PendingFingerprint();
  // Record is captured by reference, so the caller must keep it alive for as long as the function
  // is used. Copies of the function share one target.
  return [this, &record, target](const std::string& version) {
    return LeftRecordedFiles(record, *target, version, m_fingerprint);
  };
}

std::uint64_t SystemResumeHost::ProbedFingerprint() {
  return m_fingerprint.Value();
}

qo::ResumePause SystemResumeHost::ReadResumePause() {
  return qo::ReadResumePause();
}

unsigned long SystemResumeHost::WriteResumePause(const qo::ResumePause& pause) {
  return qo::WriteResumePause(pause);
}

bool SystemResumeHost::HandOver() {
  return RunHandOver(LauncherHandOverSteps(), WithoutUpdater::GoOn);
}

}  // namespace qol
