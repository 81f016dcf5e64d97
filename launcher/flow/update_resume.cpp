#include "update_resume.h"

#include "common/staging/resume_count.h"

namespace qol {

UpdateResume::UpdateResume(ResumeHost& host, LaunchLog& log) : m_host(host), m_log(log) {}

bool UpdateResume::Run() {
  // Taken whatever follows: the mark is for this start only.
  const bool updaterJustRan = m_host.TakeUpdaterRelaunch();
  const std::vector<std::string> left = m_host.VersionsLeftToApply();
  if (left.empty()) return false;
  const qo::LoadedStagingRecord record = m_host.LoadStagingRecord();
  const std::optional<int> resumes = m_host.ReadResumeCount();
  const ResumePlan plan =
      PlanResume({resumes, updaterJustRan, qo::kResumeLimit}, left, record, m_host.LeftFilesOf(record.record));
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
    case ResumeVerdict::LimitReached:
      m_log.Write(FormatLogText("Unfinished update (%s): resumed %d times already, starting normally\r\n",
                                versions.c_str(), resumes.value_or(0)));
      return false;
    case ResumeVerdict::StillInUse:
      // Nothing could be applied now; the first start after the holder lets go resumes.
      m_log.Write(FormatLogText("Unfinished update (%s): its files are still in use, starting the player\r\n",
                                versions.c_str()));
      return false;
    case ResumeVerdict::Resume:
      break;
  }
  const int resume = resumes.value_or(0) + 1;
  m_log.Write(
      FormatLogText("Unfinished update (%s): resuming it (%d/%d)\r\n", versions.c_str(), resume, qo::kResumeLimit));
  if (const unsigned long error = m_host.WriteResumeCount(resume)) {
    // Uncounted resumes could hand over at every start for ever: the player starts instead.
    m_log.Write(FormatLogText("Resume count not written (code:%lu)\r\n", error));
    m_log.Write(FormatLogText("Unfinished update (%s): not resumed, starting the player\r\n", versions.c_str()));
    return false;
  }
  if (m_host.HandOver()) return true;
  // Neither updater nor player would run otherwise.
  m_log.Write(FormatLogText("Unfinished update (%s): no updater started, starting the player\r\n", versions.c_str()));
  return false;
}

}  // namespace qol
