// The unfinished update's resume (update_resume.h) on the real system: the registry's marks, the
// staged versions in C:\Windows\Temp, the staging record and the launcher's hand-over.
#pragma once

#include "update_resume.h"

namespace qol {

class SystemResumeHost final : public ResumeHost {
 public:
  bool TakeUpdaterRelaunch() override;
  std::vector<std::string> VersionsLeftToApply() override;
  qo::LoadedStagingRecord LoadStagingRecord() override;
  std::optional<int> ReadResumeCount() override;
  unsigned long WriteResumeCount(int count) override;
  qo::ResumePause ReadResumePause() override;
  unsigned long WriteResumePause(const qo::ResumePause& pause) override;
  std::function<LeftFiles(const std::string& version)> LeftFilesOf(const qo::StagingRecord& record) override;
  std::uint64_t ProbedFingerprint() override;
  bool HandOver() override;

 private:
  qol::PendingFingerprint m_fingerprint;
};

}  // namespace qol
