#include "resume_rule.h"

namespace qol {

ResumePlan PlanResume(const ResumeFacts& facts, const std::vector<std::string>& left,
                      const qo::LoadedStagingRecord& record,
                      const std::function<LeftFiles(const std::string& version)>& leftFiles) {
  if (left.empty()) return {ResumeVerdict::NothingLeft, {}};
  if (!facts.resumes) return {ResumeVerdict::NeverHandedOver, left};
  if (!record.IsTrusted()) return {ResumeVerdict::RecordNotTrusted, left};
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
  if (*facts.resumes >= facts.limit) return {ResumeVerdict::LimitReached, vouched};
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
