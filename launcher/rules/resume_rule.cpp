#include "resume_rule.h"

namespace qol {

ResumePlan PlanResume(std::optional<int> resumes, const std::vector<std::string>& left,
                      const qo::LoadedStagingRecord& record,
                      const std::function<bool(const std::string& version)>& holdsRecordedFile, int limit) {
  if (left.empty()) return {ResumeVerdict::NothingLeft, {}};
  if (!resumes) return {ResumeVerdict::NeverHandedOver, left};
  if (!record.IsTrusted()) return {ResumeVerdict::RecordNotTrusted, left};
  std::vector<std::string> vouched;
  for (const std::string& version : left) {
    if (record.record.HasVersion(version) && holdsRecordedFile(version)) vouched.push_back(version);
  }
  if (vouched.empty()) return {ResumeVerdict::NotRecorded, left};
  if (*resumes >= limit) return {ResumeVerdict::LimitReached, vouched};
  return {ResumeVerdict::Resume, vouched};
}

std::string JoinVersions(const std::vector<std::string>& versions) {
  std::string joined;
  for (const std::string& version : versions)
    joined += (joined.empty() ? "" : ", ") + version;
  return joined;
}

}  // namespace qol
