#include "resume_rule.h"

namespace qol {

ResumePlan PlanResume(const ResumeFacts& facts, const std::vector<std::string>& left,
                      const qo::LoadedStagingRecord& record,
                      const std::function<LeftFiles(const std::string& version)>& leftFiles) {
  if (left.empty()) return {ResumeVerdict::NothingLeft, {}};
  // A trusted record vouches for what it names whether or not the hand-over happened: a staging
  // run that failed or was cut off left the registry naming its versions already.
  if (!record.IsTrusted())
    return {facts.resumes ? ResumeVerdict::RecordNotTrusted : ResumeVerdict::NeverHandedOver, left};
  std::vector<std::string> vouched;
  bool anyFree = false;
  for (const std::string& version : left) {
    if (!record.record.HasVersion(version)) continue;
    const LeftFiles files = leftFiles(version);
    if (files == LeftFiles::None) continue;
    vouched.push_back(version);
    anyFree = anyFree || files == LeftFiles::SomeFree;
  }
  if (vouched.empty()) return {ResumeVerdict::NotRecorded, left};
  if (facts.updaterJustRan) return {ResumeVerdict::UpdaterJustRan, vouched};
  if (facts.resumes.value_or(0) >= facts.limit) return {ResumeVerdict::LimitReached, vouched};
  if (!anyFree) return {ResumeVerdict::StillInUse, vouched};
  return {ResumeVerdict::Resume, vouched};
}

std::string JoinVersions(const std::vector<std::string>& versions) {
  std::string joined;
  for (const std::string& version : versions)
    joined += (joined.empty() ? "" : ", ") + version;
  return joined;
}

}  // namespace qol
