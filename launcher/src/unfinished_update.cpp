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

// Opened as the updater's replace or removal needs it, alone, and closed at once: any other
// program with the file open, whatever it shares, makes that fail, as it makes the replace fail.
// 0 when free, else the system error code.
unsigned long ProbeInstalledFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
  // A read-only file cannot be opened for writing by anyone; the updater clears that itself.
  const DWORD access = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? DELETE : DELETE | FILE_WRITE_DATA;
  const qo::UniqueHandle probe(
      CreateFileW(path.c_str(), access, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (probe.Valid()) return 0;
  const DWORD error = GetLastError();
  return qo::IsHeldFileError(error) ? error : 0;
}

unsigned long ProbeStagedCopy(const std::wstring& path) {
  const qo::HeldFile staged = qo::HeldFile::Open(path, qo::HeldFile::Use::ReadAndMove);
  return !staged.IsOpen() && qo::IsHeldFileError(staged.OpenError()) ? staged.OpenError() : 0;
}

LeftFiles Either(LeftFiles a, LeftFiles b) {
  if (a == LeftFiles::SomeFree || b == LeftFiles::SomeFree) return LeftFiles::SomeFree;
  return a == LeftFiles::AllHeld || b == LeftFiles::AllHeld ? LeftFiles::AllHeld : LeftFiles::None;
}

// One pending file probed: held when the probe failed as for a held file.
LeftFiles Probed(PendingFingerprint& fingerprint, const std::wstring& path, unsigned long result) {
  fingerprint.Add(path, result);
  return result == 0 ? LeftFiles::SomeFree : LeftFiles::AllHeld;
}

// The recorded files still in the version's folder (plain files, reached through plain folders
// only). A dropped version's copies are only moved aside with their folder: the installed files
// do not matter.
LeftFiles LeftStagedFiles(const qo::StagingRecord& record, const std::string& version,
                          PendingFingerprint& fingerprint) {
  const bool dropped = record.IsDropped(version);
  const std::wstring folder = qo::FromActiveCodePage(qo::VersionFolderPath(version));
  // Nothing of a stranger's folder is probed; the updater moves it aside, which is work to do.
  const qo::VersionFolderCheck check = qo::CheckVersionFolder(version);
  if (check.present && check.trust != qo::StagedEntryTrust::Stagers) return Probed(fingerprint, folder, 0);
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
    const std::wstring installed = qo::InstalledPathOfStaged(below);
    unsigned long result = ProbeStagedCopy(staged);
    if (result == 0 && !dropped) result = ProbeInstalledFile(installed);
    left = Either(left, Probed(fingerprint, installed, result));
  }
  return left;
}

std::string ProgramFolderOfLists() {
  const DWORD x86 = GetFileAttributesA(qo::kProgramFolderX86);
  return x86 != INVALID_FILE_ATTRIBUTES && (x86 & FILE_ATTRIBUTE_DIRECTORY) != 0 ? qo::kProgramFolderX86
                                                                                 : qo::kProgramFolder;
}

// The installed files the version's recorded deletion list still has to retire: those whose path
// ends absent and is still installed. An entry a version stages again is no work of the list's,
// nor one naming a folder, which only files are removed from.
LeftFiles LeftRetiredFiles(const qo::StagingRecord& record, const qou::UpdateTarget& target, const std::string& version,
                           PendingFingerprint& fingerprint) {
  const std::string programFolder = ProgramFolderOfLists();
  LeftFiles left = LeftFiles::None;
  for (const std::string& entry : qo::RecordedDeletionEntries(record, version)) {
    if (!target.RetiresNow(entry)) continue;
    const qou::ListedRemoval removal =
        qou::PlanListedRemoval(qo::ToActiveCodePage(qo::FromUtf8(entry)), programFolder, qo::kDataFolder);
    if (removal.folder == qou::ListedFolder::None || removal.refused) continue;
    const std::wstring installed = qo::FromActiveCodePage(removal.target);
    const DWORD attributes = GetFileAttributesW(installed.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    left = Either(left, Probed(fingerprint, installed, ProbeInstalledFile(installed)));
  }
  return left;
}

// What the version's recorded deletion list still needs: its entries carried out until the record
// says so, then only the removal of the list file. The record's own entries go on even while a
// program holds the list file.
LeftFiles LeftListedFiles(const qo::StagingRecord& record, const qou::UpdateTarget& target, const std::string& version,
                          PendingFingerprint& fingerprint) {
  if (!record.DeletionListDigest(version) && !record.RetiredEntries(version)) return LeftFiles::None;
  const qo::CheckedDeletionList list = qo::CheckDeletionList(record, version);
  const std::wstring listPath = qo::FromActiveCodePage(qo::DeletionListPath(version));
  const bool listHeld = list.check == qo::StagedCheck::Unreadable && qo::IsHeldFileError(list.openError);
  const LeftFiles listFile = list.check == qo::StagedCheck::Missing
                                 ? LeftFiles::None
                                 : Probed(fingerprint, listPath, listHeld ? list.openError : 0);
  if (record.IsRetired(version) || record.IsDropped(version)) return listFile;
  // An older record names only the list's digest: its entries are in the held file.
  if (listHeld && !record.RetiredEntries(version)) return LeftFiles::AllHeld;
  const LeftFiles retired = LeftRetiredFiles(record, target, version, fingerprint);
  // Nothing left to retire: the updater still records the list applied.
  return retired == LeftFiles::None ? LeftFiles::SomeFree : retired;
}

}  // namespace

LeftFiles LeftRecordedFiles(const qo::StagingRecord& record, const qou::UpdateTarget& target,
                            const std::string& version, PendingFingerprint& fingerprint) {
  // Every version done: what is left is the versions file, then the record itself.
  if (record.IsDone(version)) {
    const std::wstring versionsFile = qo::FromActiveCodePage(qo::kVersionsFile);
    const std::wstring recordFile = qo::kStagingRecordFileW;
    // Both must go: one held stops the settling.
    const LeftFiles versions = Probed(fingerprint, versionsFile, ProbeInstalledFile(versionsFile));
    const LeftFiles recordLeft = Probed(fingerprint, recordFile, ProbeInstalledFile(recordFile));
    return versions == LeftFiles::AllHeld ? versions : recordLeft;
  }
  return Either(LeftStagedFiles(record, version, fingerprint), LeftListedFiles(record, target, version, fingerprint));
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
