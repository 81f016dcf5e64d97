// Counting and applying the versions listed in the versions file, in file order; what the
// versions file keeps afterwards.
#include "updater/src/staged_apply.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "common/files/contained_removal.h"
#include "common/files/data_folder.h"
#include "common/files/handle_ops.h"
#include "common/log/log.h"
#include "common/text/marker_text.h"
#include "common/files/new_file.h"
#include "common/staging/resume_count.h"
#include "common/staging/staged_check.h"
#include "common/staging/staging_record_store.h"
#include "common/staging/staged_tree.h"
#include "common/paths/staging_paths.h"
#include "common/text/text_convert.h"
#include "updater/rules/versions_rules.h"
#include "updater/src/apply_steps.h"
#include "updater/src/staged_files.h"

namespace qou {

namespace {

constexpr const auto& kVersionsRewrite = qo::kVersionsRewriteFile;
constexpr const auto& kStagedDataBelow = qo::kStagedDataBelowW;
constexpr const auto& kStagedProgramBelow = qo::kStagedProgramBelowW;

bool FollowVersionLine(const std::string& line) {
  const VersionLineUse use = UseOfVersionLine(line);
  if (use == VersionLineUse::Refuse)
    WriteLogF("[Updater] version line refused, not a folder name in C:\\Windows\\Temp ([%s])\r\n", line.c_str());
  return use == VersionLineUse::Follow;
}

bool IsReparsePointPath(const std::string& path) {
  return qo::IsReparsePoint(GetFileAttributesW(qo::FromActiveCodePage(path).c_str()));
}

void RemoveEmptiedDirectory(const std::string& path) {
  qo::RemoveInside(qo::kTempFolderW, qo::FromActiveCodePage(path), qo::EntryKind::EmptyFolder);
  WriteLogF(" --- directory is removed(%s)\r\n", path.c_str());
  TheApplySteps().FileStepDone();
}

// A staged tree that exists but lies behind a junction or link is not merged: what it shows
// is not in the staging area.
bool PlainStagedTree(const std::string& versionFolder, const wchar_t* below, const std::string& tree) {
  if (qo::IsPlainStagedPath(qo::FromActiveCodePage(versionFolder), below)) return true;
  WriteLogF("[Updater] %s lies behind a reparse point, left alone\r\n", tree.c_str());
  return false;
}

// Written beside it first, as a new file (whatever a stranger left under the scratch name is
// removed first, never written through), flushed, and moved over it in one step: a kill or a
// power loss leaves the old or the new list, never an empty one.
bool RewriteVersionsFile(const std::vector<std::string>& versions) {
  std::string text;
  for (const std::string& version : versions)
    text += version + "\r\n";
  const bool written = qo::WriteFileAnew(qo::FromActiveCodePage(kVersionsRewrite),
                                         qo::FromActiveCodePage(qo::kVersionsFileUpdaterSpelling), text);
  TheApplySteps().FileStepDone();
  return written;
}

// True when the name is free: a folder or a link a stranger put there is moved aside unentered.
bool RemoveVersionsFile() {
  const std::wstring path = qo::FromActiveCodePage(qo::kVersionsFile);
  DWORD error = qo::RemoveInside(qo::kTempFolderW, path, qo::EntryKind::File);
  std::wstring aside;
  if ((error == qo::kFolderNotAFile || error == qo::kLinkInTheWay) && qo::MoveFolderAside(path, aside)) error = 0;
  TheApplySteps().FileStepDone();
  if (error == 0 || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
  WriteLogF("[Updater] versions file not removed, the staging record kept for a later run (%d)\r\n",
            static_cast<int>(error));
  return false;
}

}  // namespace

int StagedApply::CountStagedFiles() {
  SetRuntimeFolderHidden(false);
  {
    // A trusted record still naming versions has them settled, though no line lists them.
    const qo::LoadedStagingRecord record = qo::LoadStagingRecord();
    m_applyPending = record.IsTrusted() && !record.record.Versions().empty();
  }
  qo::MarkerLineReader versions(qo::kVersionsFileUpdaterSpelling);
  if (!versions.IsOpen()) return 0;
  int total = 0;
  std::string line;
  while (versions.NextRaw(line)) {
    WriteLogF("Update Version : %s \r\n", line.c_str());
    line = std::string(qo::WithoutOneLineEnd(line));
    if (!FollowVersionLine(line)) continue;
    const std::string versionFolder = qo::VersionFolderPath(line);
    if (!IsReparsePointPath(versionFolder)) total += CountFiles(qo::FromActiveCodePage(versionFolder));
    // Even with nothing to count, the apply settles what the versions file lists.
    m_applyPending = true;
    WriteLogF("PATH : %s \r\n", versionFolder.c_str());
  }
  WriteLogF(" Number of files : %d \r\n", total);
  return total;
}

void StagedApply::ApplyStagedVersions() {
  SetRuntimeFolderHidden(false);
  Sleep(TheApplySteps().SettlePauseMs());
  TheApplySteps().FileStepDone();
  m_record = qo::LoadStagingRecord();
  if (!m_record.IsTrusted())
    WriteLogF("[Updater] staging record not trusted (%s), nothing staged is applied\r\n",
              qo::RecordTrustText(m_record.trust));
  m_loadedOrder = m_record.record.Versions();
  for (const std::string& version : m_loadedOrder) {
    if (m_record.record.IsDropped(version)) m_neverInFull.insert(version);
  }
  RebuildTarget();
  std::vector<std::string> applied;
  bool read = false;
  DWORD openError = 0;
  {
    qo::MarkerLineReader versions(qo::kVersionsFileUpdaterSpelling);
    read = versions.IsOpen();
    if (!read) openError = GetLastError();
    std::string line;
    while (versions.Next(line)) {
      if (!FollowVersionLine(line)) continue;
      ApplyStagedVersion(line);
      applied.push_back(line);
    }
  }
  if (!read && openError != ERROR_FILE_NOT_FOUND && m_record.IsTrusted())
    WriteLogF("[Updater] versions file cannot be read (%d), the staging record's versions applied\r\n",
              static_cast<int>(openError));
  // The record is the truth: a version it names as not done is finished though no line lists it.
  for (const std::string& version : m_loadedOrder) {
    if (!m_record.record.HasVersion(version) || m_record.record.IsDone(version) ||
        std::find(applied.begin(), applied.end(), version) != applied.end())
      continue;
    ApplyStagedVersion(version);
    applied.push_back(version);
  }
  // An altered copy is never installed: the label names the versions before it.
  if (!m_neverInFull.empty()) SetLabelBack();
  if (m_record.InDoubt()) {
    // A record held by a scanner, or a registry that refused the read, must not drop the update.
    WriteLog("[Updater] staging record in doubt, the versions file and the staged files are kept for a later run\r\n");
  } else {
    SettleVersionsFile(read, openError, applied);
  }
  SetRuntimeFolderHidden(true);
  Sleep(TheApplySteps().SettlePauseMs());
}

// The versions file is consumed only when nothing of what it lists is left to apply; otherwise
// it keeps, in order, the versions whose staged files remain, for the next run.
void StagedApply::SettleVersionsFile(bool read, unsigned long openError, const std::vector<std::string>& versions) {
  if (!read && !m_record.IsTrusted()) {
    if (!PathExists(std::string(qo::kVersionsFileUpdaterSpelling))) return;
    WriteLogF("[Updater] versions file cannot be read (%d), kept for a later run\r\n", static_cast<int>(openError));
    return;
  }
  const std::vector<std::string> left =
      VersionsToKeep(versions, m_recordedLeft, m_listsLeft,
                     [](const std::string& version) { return qo::VersionHoldsStagedFiles(version); });
  // Recorded first: a run killed from here on finds every finished version done, and applies none
  // of them again.
  if (m_record.IsTrusted()) MarkFinishedVersions(versions, left);
  if (left.empty()) {
    // The record goes last: until then it keeps the launcher resuming what is left to settle.
    if (!RemoveVersionsFile()) return;
    qo::RemoveResumeCount();
    TheApplySteps().FileStepDone();
    if (m_record.IsTrusted()) RemoveUsedStagingRecord();
    return;
  }
  for (const std::string& version : left) {
    if (m_listsLeft.count(version) != 0)
      WriteLogF("[Updater] version(%s) keeps its deletion list, left in the versions file\r\n", version.c_str());
    else
      WriteLogF("[Updater] version(%s) keeps staged files, left in the versions file\r\n", version.c_str());
  }
  if (!RewriteVersionsFile(left))
    WriteLogF("[Updater] versions file not rewritten, kept as it was (%d)\r\n", static_cast<int>(GetLastError()));
  TheApplySteps().FileStepDone();
}

// Used up: a later run must not trust it again for what is left or planted in the staging area.
void StagedApply::RemoveUsedStagingRecord() {
  DWORD error = 0;
  if (!qo::RemoveStagingRecord(error))
    WriteLogF("[Updater] staging record not removed (%d)\r\n", static_cast<int>(error));
  TheApplySteps().FileStepDone();
}

// A data folder owned by another account is never written through: its staged data stays staged,
// and listed, for a run after an administrator has put the folder right.
bool StagedApply::DataFolderTakesFiles(const std::string& version, const std::string& dataTree) {
  const qo::FolderTrust trust = qo::DataFolderTrust();
  if (trust == qo::FolderTrust::Trusted) return true;
  WriteLogF("[Updater] data folder %s, staged data left staged (%s)\r\n", qo::FolderTrustText(trust), dataTree.c_str());
  m_progress.FilesHandled(CountFiles(qo::FromActiveCodePage(dataTree)));
  m_recordedLeft.insert(version);
  return false;
}

bool StagedApply::IsRecordedVersion(const std::string& version) {
  if (m_record.IsTrusted() && m_record.record.HasVersion(version)) return true;
  WriteLogF("[Updater] version(%s) not recorded, skipped\r\n", version.c_str());
  // Its files were counted; none of them is handled.
  const std::string versionFolder = qo::VersionFolderPath(version);
  if (!IsReparsePointPath(versionFolder)) m_progress.FilesHandled(CountFiles(qo::FromActiveCodePage(versionFolder)));
  return false;
}

// A link, or a folder another account made after the stager's was emptied and removed: nothing in
// it is read, placed or deleted, and the version settles as one whose folder is gone. Moved aside
// unentered, the name is free again for the stager.
bool StagedApply::VersionFolderIsStagers(const std::string& version) {
  const qo::VersionFolderCheck folder = qo::CheckVersionFolder(version);
  if (!folder.present || folder.trust == qo::StagedEntryTrust::Stagers) return true;
  const std::string versionFolder = qo::VersionFolderPath(version);
  const std::wstring path = qo::FromActiveCodePage(versionFolder);
  if (folder.trust != qo::StagedEntryTrust::Link) m_progress.FilesHandled(CountFiles(path));
  std::wstring aside;
  if (qo::MoveFolderAside(path, aside)) {
    WriteLogF("[Updater] version folder(%s) is %s, moved aside to %s\r\n", versionFolder.c_str(),
              qo::StagedEntryTrustText(folder.trust), qo::ToActiveCodePage(aside).c_str());
  } else {
    WriteLogF("[Updater] version folder(%s) is %s, left alone (%d)\r\n", versionFolder.c_str(),
              qo::StagedEntryTrustText(folder.trust), static_cast<int>(GetLastError()));
  }
  TheApplySteps().FileStepDone();
  return false;
}

void StagedApply::ApplyStagedVersion(const std::string& version) {
  std::printf(" del_version: [%s]\r\n", version.c_str());
  if (!IsRecordedVersion(version)) return;
  if (m_record.record.IsDone(version) || m_record.record.IsDropped(version)) {
    // Nothing of a done version is applied again, whatever its folder holds now.
    m_progress.FilesHandled(CountFiles(qo::FromActiveCodePage(qo::VersionFolderPath(version))));
    if (!m_record.record.IsDone(version)) ClearDroppedVersion(version);
    return;
  }
  std::string why;
  switch (CheckStagedPrograms(version, why)) {
    case ProgramsCheck::Ours:
      break;
    case ProgramsCheck::HeldBack:
      return;
    case ProgramsCheck::Refused:
      SettleRefusedVersion(version, why);
      return;
  }
  m_applyingVersion = version;
  if (!LocateProgramFolder().empty()) ApplyDeletionList(version);
  if (!VersionFolderIsStagers(version)) return;

  const std::string versionFolder = qo::VersionFolderPath(version);
  const std::string dataTree = versionFolder + qo::kStagedDataTree;
  if (PathExists(dataTree) && PlainStagedTree(versionFolder, kStagedDataBelow, dataTree) &&
      DataFolderTakesFiles(version, dataTree)) {
    WriteLogF("[Updater] DataDir(%s) .... start!!\r\n", dataTree.c_str());
    MergeDataFolder(qo::FromActiveCodePage(dataTree));
    WriteLogF("[Updater] DataDir(%s) .... end!!\r\n", dataTree.c_str());
    RemoveEmptiedDirectory(versionFolder + "\\ProgramData");
  }
  const std::string programTree = versionFolder + qo::kStagedProgramTree;
  if (PathExists(programTree) && PlainStagedTree(versionFolder, kStagedProgramBelow, programTree)) {
    WriteLogF("[Updater] ProgramDir(%s) .... start!!\r\n", programTree.c_str());
    MergeProgramFolder(qo::FromActiveCodePage(programTree));
    WriteLogF("[Updater] ProgramDir(%s) .... end!!\r\n", programTree.c_str());
    RemoveEmptiedDirectory(versionFolder + "\\Program Files");
  }
  RemoveEmptiedDirectory(versionFolder);
}

}  // namespace qou
