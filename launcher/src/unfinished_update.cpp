#include "unfinished_update.h"

#include <windows.h>

#include "common/base/held_error.h"
#include "common/files/held_file.h"
#include "common/staging/resume_count.h"
#include "common/staging/staged_check.h"
#include "common/staging/staged_tree.h"
#include "common/paths/staging_paths.h"
#include "common/staging/staging_record_store.h"
#include "common/text/text_convert.h"
#include "common/base/win_handle.h"
#include "updater/rules/deletion_entry.h"

namespace qol {

namespace {

// Opened as the updater would replace it, and closed at once: another program holding it open
// (a running program, a scanner) makes that fail.
bool InstalledFileHeld(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  // A read-only file cannot be opened for writing by anyone; the updater clears that itself.
  const DWORD access = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? DELETE : DELETE | FILE_WRITE_DATA;
  const qo::UniqueHandle probe(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return !probe.Valid() && qo::IsHeldFileError(GetLastError());
}

bool StagedCopyHeld(const std::wstring& path) {
  const qo::HeldFile staged = qo::HeldFile::Open(path, qo::HeldFile::Use::ReadAndMove);
  return !staged.IsOpen() && qo::IsHeldFileError(staged.OpenError());
}

LeftFiles Either(LeftFiles a, LeftFiles b) {
  if (a == LeftFiles::SomeFree || b == LeftFiles::SomeFree) return LeftFiles::SomeFree;
  return a == LeftFiles::AllHeld || b == LeftFiles::AllHeld ? LeftFiles::AllHeld : LeftFiles::None;
}

// The recorded files still in the version's folder (plain files, reached through plain folders
// only).
LeftFiles LeftStagedFiles(const qo::StagingRecord& record, const std::string& version) {
  const std::wstring folder = qo::FromActiveCodePage(qo::VersionFolderPath(version));
  // Nothing of a stranger's folder is probed; the updater moves it aside, which is work to do.
  const qo::VersionFolderCheck check = qo::CheckVersionFolder(version);
  if (check.present && check.trust != qo::StagedEntryTrust::Stagers) return LeftFiles::SomeFree;
  LeftFiles left = LeftFiles::None;
  for (const std::string& path : record.FilePaths(version)) {
    const std::wstring below = qo::FromUtf8(path);
    const size_t slash = below.find_last_of(L'\\');
    if (below.empty() || slash == std::wstring::npos) continue;
    if (!qo::IsPlainStagedPath(folder, std::wstring_view(below).substr(0, slash))) continue;
    const std::wstring staged = folder + L"\\" + below;
    const DWORD attributes = GetFileAttributesW(staged.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        qo::IsReparsePoint(attributes))
      continue;
    if (!StagedCopyHeld(staged) && !InstalledFileHeld(qo::InstalledPathOfStaged(below))) return LeftFiles::SomeFree;
    left = LeftFiles::AllHeld;
  }
  return left;
}

std::string ProgramFolderOfLists() {
  const DWORD x86 = GetFileAttributesA(qo::kProgramFolderX86);
  return x86 != INVALID_FILE_ATTRIBUTES && (x86 & FILE_ATTRIBUTE_DIRECTORY) != 0 ? qo::kProgramFolderX86
                                                                                 : qo::kProgramFolder;
}

// The entries of the version's recorded deletion list that are still to be carried out: those
// whose path ends absent and is still installed. An entry a version stages again is no work of
// the list's. Held when every such file is held.
LeftFiles LeftListedFiles(const qo::StagingRecord& record, const qou::UpdateTarget& target,
                          const std::string& version) {
  if (!record.DeletionListDigest(version) && !record.RetiredEntries(version)) return LeftFiles::None;
  const qo::CheckedDeletionList list = qo::CheckDeletionList(record, version);
  const bool listFileLeft = list.check != qo::StagedCheck::Missing;
  if (list.check == qo::StagedCheck::Unreadable && qo::IsHeldFileError(list.openError) &&
      !record.RetiredEntries(version))
    return LeftFiles::AllHeld;
  const std::string programFolder = ProgramFolderOfLists();
  LeftFiles left = LeftFiles::None;
  for (const std::string& entry : qo::RecordedDeletionEntries(record, version)) {
    if (!target.RetiresNow(entry)) continue;
    const qou::ListedRemoval removal =
        qou::PlanListedRemoval(qo::ToActiveCodePage(qo::FromUtf8(entry)), programFolder, qo::kDataFolder);
    if (removal.folder == qou::ListedFolder::None || removal.refused) continue;
    const std::wstring installed = qo::FromActiveCodePage(removal.target);
    if (GetFileAttributesW(installed.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    if (!InstalledFileHeld(installed)) return LeftFiles::SomeFree;
    left = LeftFiles::AllHeld;
  }
  // Nothing listed is left: the updater only has to consume the list file, if it is there.
  if (left == LeftFiles::None && listFileLeft) return LeftFiles::SomeFree;
  return left;
}

}  // namespace

LeftFiles LeftRecordedFiles(const qo::StagingRecord& record, const qou::UpdateTarget& target,
                            const std::string& version) {
  return Either(LeftStagedFiles(record, version), LeftListedFiles(record, target, version));
}

qou::UpdateTarget TargetOf(const qo::StagingRecord& record) {
  return qou::UpdateTarget(
      record, [&record](const std::string& version) { return qo::RecordedDeletionEntries(record, version); });
}

std::vector<std::string> UnfinishedVersions() {
  const qo::LoadedStagingRecord record = qo::LoadStagingRecord();
  // Every version the record names is part of the target a new update run extends; a record that
  // cannot vouch now drops nothing either.
  if (record.IsTrusted()) return record.record.Versions();
  if (record.InDoubt()) return qo::VersionsLeftToApply();
  return {};
}

}  // namespace qol
