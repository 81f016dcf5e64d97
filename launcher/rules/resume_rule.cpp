#include "resume_rule.h"

namespace qol {

void PendingFingerprint::Mix(std::uint64_t unit) {
  m_hash = (m_hash ^ unit) * 1099511628211ull;  // FNV-1a's prime
}

void PendingFingerprint::Add(std::wstring_view path, unsigned long probeResult) {
  for (wchar_t c : path)
    Mix(static_cast<std::uint64_t>(c));
  Mix(0x10000);  // beyond any code unit: ends the path
  Mix(probeResult);
}

int StartsBetweenPausedResumes(int resumes, int limit) {
  constexpr int kLongestPause = 4;
  const int between = resumes - limit + 2;
  return between < 2 ? 2 : (between > kLongestPause ? kLongestPause : between);
}

namespace {

// The versions of the record that are not done yet; with every one done, all of them: the record
// itself is left to settle.
std::vector<std::string> UndoneVersions(const qo::StagingRecord& record) {
  std::vector<std::string> undone;
  for (const std::string& version : record.Versions()) {
    if (!record.IsDone(version)) undone.push_back(version);
  }
  return undone.empty() ? record.Versions() : undone;
}

ResumePlan PausedPlan(const ResumeFacts& facts, const std::vector<std::string>& vouched) {
  if (facts.lastFingerprint && *facts.lastFingerprint != facts.fingerprint)
    return {ResumeVerdict::Resume, vouched, ResumeReason::Changed};
  if (facts.skipped + 1 >= StartsBetweenPausedResumes(*facts.resumes, facts.limit))
    return {ResumeVerdict::Resume, vouched, ResumeReason::BackedOff};
  return {ResumeVerdict::Paused, vouched};
}

}  // namespace

ResumePlan PlanResume(const ResumeFacts& facts, const std::vector<std::string>& left,
                      const qo::LoadedStagingRecord& record,
                      const std::function<LeftFiles(const std::string& version)>& leftFiles) {
  const bool recordNamesVersions = record.IsTrusted() && !record.record.Versions().empty();
  if (left.empty() && !recordNamesVersions) return {ResumeVerdict::NothingLeft, {}};
  // A trusted record vouches for what it names whether or not the hand-over happened: a staging
  // run that failed or was cut off left the registry naming its versions already.
  if (!record.IsTrusted())
    return {facts.resumes ? ResumeVerdict::RecordNotTrusted : ResumeVerdict::NeverHandedOver, left};
  if (!recordNamesVersions) return {ResumeVerdict::NotRecorded, left};
  const std::vector<std::string> vouched = UndoneVersions(record.record);
  if (facts.updaterJustRan) return {ResumeVerdict::UpdaterJustRan, vouched};
  bool anyFree = false;
  for (const std::string& version : vouched) {
    // Nothing left to probe is still work: the updater records the version done.
    anyFree = anyFree || leftFiles(version) != LeftFiles::AllHeld;
  }
  if (!anyFree) return {ResumeVerdict::StillInUse, vouched};
  if (facts.resumes.value_or(0) >= facts.limit) return PausedPlan(facts, vouched);
  return {ResumeVerdict::Resume, vouched};
}

std::string JoinVersions(const std::vector<std::string>& versions) {
  std::string joined;
  for (const std::string& version : versions)
    joined += (joined.empty() ? "" : ", ") + version;
  return joined;
}

}  // namespace qol
