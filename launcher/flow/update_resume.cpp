#include "update_resume.h"

#include <map>

#include "common/staging/resume_count.h"

namespace qol {

UpdateResume::UpdateResume(ResumeHost& host, LaunchLog& log) : m_host(host), m_log(log) {}

bool UpdateResume::Run() {
  // Taken whatever follows: the mark is for this start only.
  const bool updaterJustRan = m_host.TakeUpdaterRelaunch();
  const std::vector<std::string> left = m_host.VersionsLeftToApply();
  const qo::LoadedStagingRecord record = m_host.LoadStagingRecord();
  if (left.empty() && (!record.IsTrusted() || record.record.Versions().empty())) return false;
  const std::optional<int> resumes = m_host.ReadResumeCount();
  const qo::ResumePause pause = m_host.ReadResumePause();
  // Every version is probed before the plan, so that the fingerprint covers all of them.
  const auto probe = m_host.LeftFilesOf(record.record);
  std::map<std::string, LeftFiles> probed;
  if (!updaterJustRan && record.IsTrusted()) {
    for (const std::string& version : record.record.Versions())
      probed[version] = probe(version);
  }
  const std::uint64_t fingerprint = m_host.ProbedFingerprint();
  const ResumeFacts facts{resumes, updaterJustRan, qo::kResumeLimit, pause.skipped, fingerprint, pause.fingerprint};
  const ResumePlan plan = PlanResume(facts, left, record, [&](const std::string& version) {
    const auto found = probed.find(version);
    return found == probed.end() ? probe(version) : found->second;
  });
  const std::string versions = JoinVersions(plan.versions);
  switch (plan.verdict) {
    case ResumeVerdict::NothingLeft:
      return false;
    case ResumeVerdict::NeverHandedOver:
      // A download that stopped half way, or files someone put there: never installed.
      m_log.Write(
          FormatLogText("Staged versions (%s) were never handed to the updater, not resumed\r\n", versions.c_str()));
      return false;
    case ResumeVerdict::RecordNotTrusted:
      m_log.Write(FormatLogText("Unfinished update (%s): not resumed, staging record: %s\r\n", versions.c_str(),
                                qo::RecordTrustText(record.trust)));
      return false;
    case ResumeVerdict::NotRecorded:
      m_log.Write(
          FormatLogText("Unfinished update (%s): no file the staging record names, not resumed\r\n", versions.c_str()));
      return false;
    case ResumeVerdict::UpdaterJustRan:
      m_log.Write(
          FormatLogText("Unfinished update (%s): the updater has just run, starting the player\r\n", versions.c_str()));
      return false;
    case ResumeVerdict::Paused: {
      // Paused, not given up: the count of skipped starts brings the next try.
      m_log.Write(FormatLogText("Unfinished update (%s): resumed %d times already, starting normally\r\n",
                                versions.c_str(), resumes.value_or(0)));
      if (const unsigned long error = m_host.WriteResumePause({pause.skipped + 1, pause.fingerprint}))
        m_log.Write(FormatLogText("Resume pause not written (code:%lu)\r\n", error));
      return false;
    }
    case ResumeVerdict::StillInUse:
      // Nothing could be applied now; the first start after the holder lets go resumes.
      m_log.Write(FormatLogText("Unfinished update (%s): its files are still in use, starting the player\r\n",
                                versions.c_str()));
      return false;
    case ResumeVerdict::Resume:
      break;
  }
  return Resume(plan, resumes, fingerprint);
}

bool UpdateResume::Resume(const ResumePlan& plan, std::optional<int> resumes, std::uint64_t fingerprint) {
  const std::string versions = JoinVersions(plan.versions);
  const int resume = resumes.value_or(0) + 1;
  switch (plan.reason) {
    case ResumeReason::Counted:
      m_log.Write(
          FormatLogText("Unfinished update (%s): resuming it (%d/%d)\r\n", versions.c_str(), resume, qo::kResumeLimit));
      break;
    case ResumeReason::Changed:
      m_log.Write(FormatLogText("Unfinished update (%s): its files changed since the last try, resuming it (%d)\r\n",
                                versions.c_str(), resume));
      break;
    case ResumeReason::BackedOff:
      m_log.Write(FormatLogText("Unfinished update (%s): trying again after a pause, resuming it (%d)\r\n",
                                versions.c_str(), resume));
      break;
  }
  if (const unsigned long error = m_host.WriteResumeCount(resume)) {
    // Uncounted resumes could hand over at every start for ever: the player starts instead.
    m_log.Write(FormatLogText("Resume count not written (code:%lu)\r\n", error));
    m_log.Write(FormatLogText("Unfinished update (%s): not resumed, starting the player\r\n", versions.c_str()));
    return false;
  }
  m_host.WriteResumePause({0, fingerprint});
  if (m_host.HandOver()) return true;
  // Neither updater nor player would run otherwise; no updater ran, so the resume is not spent.
  m_host.WriteResumeCount(resumes.value_or(0));
  m_log.Write(FormatLogText("Unfinished update (%s): no updater started, starting the player\r\n", versions.c_str()));
  return false;
}

}  // namespace qol
