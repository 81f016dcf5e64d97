// What the updater records of its own progress in the staging record, before it removes what a
// step consumed: later runs decide from these marks, never from which names the temp folder
// holds. And how a version that can never be installed is settled.
#include <windows.h>

#include <algorithm>

#include "common/base/registry_keys.h"
#include "common/base/win_handle.h"
#include "common/files/contained_removal.h"
#include "common/files/handle_ops.h"
#include "common/log/log.h"
#include "common/paths/staging_paths.h"
#include "common/staging/resume_count.h"
#include "common/staging/staged_check.h"
#include "common/staging/staging_record_store.h"
#include "common/text/text_convert.h"
#include "updater/rules/versions_rules.h"
#include "updater/src/apply_steps.h"
#include "updater/src/staged_apply.h"

namespace qou {

namespace {

// Only keys the installer made are written; a missing one is said, never created.
bool WriteLabel(const wchar_t* key, const std::string& version) {
  qo::UniqueRegKey opened;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_SET_VALUE, opened.Receive()) != ERROR_SUCCESS) return false;
  const std::wstring text = qo::FromActiveCodePage(version);
  return RegSetValueExW(opened.Get(), qo::kDisplayVersionValueW, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace

bool StagedApply::RecordMark(const std::function<void(qo::StagingRecord&)>& mark, const char* step) {
  qo::StagingRecord next = m_record.record;
  mark(next);
  DWORD error = 0;
  const bool stored = qo::StoreStagingRecord(next, error);
  TheApplySteps().FileStepDone();
  if (!stored) {
    WriteLogF("[Updater] progress not recorded (%s), left for a later run reason(%d)\r\n", step,
              static_cast<int>(error));
    return false;
  }
  m_record.record = std::move(next);
  return true;
}

void StagedApply::NoteProgress() {
  if (m_madeProgress) return;
  m_madeProgress = true;
  if (qo::ReadResumeCount().value_or(0) > 0) qo::WriteResumeCount(0);
}

void StagedApply::RebuildTarget() {
  m_target = UpdateTarget(m_record.record, [this](const std::string& version) {
    return qo::RecordedDeletionEntries(m_record.record, version);
  });
}

void StagedApply::MarkFinishedVersions(const std::vector<std::string>& applied, const std::vector<std::string>& left) {
  std::vector<std::string> finished;
  for (const std::string& version : applied) {
    if (m_record.record.HasVersion(version) && !m_record.record.IsDone(version) &&
        std::find(left.begin(), left.end(), version) == left.end())
      finished.push_back(version);
  }
  if (finished.empty()) return;
  RecordMark(
      [&](qo::StagingRecord& record) {
        for (const std::string& version : finished)
          record.MarkDone(version);
      },
      "versions done");
}

void StagedApply::SettleRefusedVersion(const std::string& version, const std::string& why) {
  // Recorded before anything of it goes, so that every later run finishes clearing it away.
  if (!RecordMark([&](qo::StagingRecord& record) { record.MarkDropped(version); }, "version settled")) {
    m_neverInFull.insert(version);
    m_recordedLeft.insert(version);
    return;
  }
  WriteLogF("[Updater] version(%s) settled, never to be installed: %s\r\n", version.c_str(), why.c_str());
  m_neverInFull.insert(version);
  RebuildTarget();
  ClearDroppedVersion(version);
}

// The label follows at the end of the run: dropped versions count as never installed in full.
void StagedApply::ClearDroppedVersion(const std::string& version) {
  const std::string versionFolder = qo::VersionFolderPath(version);
  std::wstring aside;
  if (qo::MoveFolderAside(qo::FromActiveCodePage(versionFolder), aside)) {
    WriteLogF("[Updater] version folder(%s) moved aside to %s\r\n", versionFolder.c_str(),
              qo::ToActiveCodePage(aside).c_str());
  } else if (const DWORD error = GetLastError(); error != 0) {
    WriteLogF("[Updater] version folder(%s) not moved aside, left for a later run reason(%d)\r\n",
              versionFolder.c_str(), static_cast<int>(error));
    m_recordedLeft.insert(version);
  }
  TheApplySteps().FileStepDone();
  const DWORD listError =
      qo::RemoveInside(qo::kTempFolderW, qo::FromActiveCodePage(qo::DeletionListPath(version)), qo::EntryKind::File);
  if (listError != 0 && listError != ERROR_FILE_NOT_FOUND) {
    WriteLogF("[Updater] deletion list of version(%s) not removed, left for a later run reason(%d)\r\n",
              version.c_str(), static_cast<int>(listError));
    m_listsLeft.insert(version);
  }
  TheApplySteps().FileStepDone();
  // An entry an earlier version skipped because this one staged the path is due now; the versions
  // not retired yet carry out their own lists.
  for (const std::string& earlier : m_record.record.Versions()) {
    if (earlier == version) break;
    const auto entries = m_record.record.RetiredEntries(earlier);
    if (!entries || !m_record.record.IsRetired(earlier) || m_record.record.IsDropped(earlier)) continue;
    std::vector<std::string> lines;
    for (const std::string& entry : *entries)
      lines.push_back(qo::ToActiveCodePage(qo::FromUtf8(entry)));
    if (RemoveRetiredFiles(lines)) m_listsLeft.insert(version);
  }
}

// The installed version's label names the last version of which every step was done, in order,
// so that the update server offers the rest again.
void StagedApply::SetLabelBack() {
  const std::string label = LabelAfterSettling(m_loadedOrder, m_neverInFull, m_record.record.BaseVersion());
  if (!label.empty() && label == m_labelWritten) return;
  m_labelWritten = label;
  if (label.empty()) {
    WriteLog("[Updater] installed version label not set back, the record names no earlier version\r\n");
    return;
  }
  const bool product = WriteLabel(qo::kProductKeyW, label);
  const bool uninstall = WriteLabel(qo::kUserUninstallKeyW, label);
  WriteLogF("[Updater] installed version label set back to %s%s\r\n", label.c_str(),
            product && uninstall ? "" : " (a key is missing)");
}

}  // namespace qou
