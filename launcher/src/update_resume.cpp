// An update the updater left unfinished (killed, or files held open) is taken up again at the
// next start, before the player starts: the same hand-over as after a download. Only what the
// launcher itself handed over and the trusted staging record vouches for is resumed
// (resume_rule.h); leftovers anyone could have made in C:\Windows\Temp start no updater. The
// resume count limits this to a few resumes in a row, so files that stay held cannot keep the
// player from ever starting.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/resume_count.h"
#include "common/staged_tree.h"
#include "common/staging_paths.h"
#include "common/staging_record_store.h"
#include "common/text_convert.h"
#include "qolauncher_dlg.h"
#include "resume_rule.h"
#include "updater_handoff.h"

namespace {

// A file the record names is still in the version's folder: a plain file, reached through plain
// folders only.
bool HoldsRecordedFile(const qo::StagingRecord& record, const std::string& version) {
  const std::wstring folder = qo::FromActiveCodePage(qo::VersionFolderPath(version));
  for (const std::string& path : record.FilePaths(version)) {
    const std::wstring below = qo::FromUtf8(path);
    const size_t slash = below.find_last_of(L'\\');
    if (below.empty() || slash == std::wstring::npos) continue;
    if (!qo::IsPlainStagedPath(folder, std::wstring_view(below).substr(0, slash))) continue;
    const DWORD attributes = GetFileAttributesW((folder + L"\\" + below).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        !qo::IsReparsePoint(attributes))
      return true;
  }
  return false;
}

}  // namespace

bool CqolauncherDlg::ResumeUnfinishedUpdate() {
  const std::vector<std::string> left = qo::VersionsWithStagedFiles();
  if (left.empty()) return false;
  const qo::LoadedStagingRecord record = qo::LoadStagingRecord();
  const std::optional<int> resumes = qo::ReadResumeCount();
  const qol::ResumePlan plan = qol::PlanResume(
      resumes, left, record,
      [&record](const std::string& version) { return HoldsRecordedFile(record.record, version); }, qo::kResumeLimit);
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
    case qol::ResumeVerdict::LimitReached:
      WriteLogF("Unfinished update (%s): resumed %d times already, starting normally\r\n", versions.c_str(),
                resumes.value_or(0));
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
