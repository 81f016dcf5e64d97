// An update the updater left unfinished (killed, or files held open) is taken up again at the
// next start, before the player starts: the same hand-over as after a download. A count beside
// the versions file limits this to a few resumes in a row, so files that stay held cannot keep
// the player from ever starting.
#include <string>
#include <vector>

#include "common/log.h"
#include "common/staged_tree.h"
#include "common/staging_paths.h"
#include "qolauncher_dlg.h"

namespace {

std::string JoinVersions(const std::vector<std::string>& versions) {
  std::string joined;
  for (const std::string& version : versions)
    joined += (joined.empty() ? "" : ", ") + version;
  return joined;
}

}  // namespace

bool CqolauncherDlg::ResumeUnfinishedUpdate() {
  // Only what was handed to the updater: a download that failed half way is never installed.
  const std::optional<int> resumes = qo::ReadResumeCount();
  if (!resumes) return false;
  const std::vector<std::string> left = qo::VersionsWithStagedFiles();
  if (left.empty()) return false;
  const std::string versions = JoinVersions(left);
  if (*resumes >= qo::kResumeLimit) {
    WriteLogF("Unfinished update (%s): resumed %d times already, starting normally\r\n", versions.c_str(), *resumes);
    return false;
  }
  WriteLogF("Unfinished update (%s): resuming it (%d/%d)\r\n", versions.c_str(), *resumes + 1, qo::kResumeLimit);
  qo::WriteResumeCount(*resumes + 1);
  HandOver();
  return true;
}
