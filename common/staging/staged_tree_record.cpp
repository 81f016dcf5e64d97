#include "common/staging/staged_tree_record.h"

#include "common/staging/installed_version.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "common/files/handle_ops.h"
#include "common/files/held_file.h"
#include "common/text/marker_text.h"
#include "common/files/security_info.h"
#include "common/staging/staged_tree.h"
#include "common/paths/staging_paths.h"
#include "common/staging/staging_record_store.h"
#include "common/text/text_convert.h"
#include "common/base/win_handle.h"

namespace qo {
namespace {

constexpr const char* kStagedTrees[] = {kStagedProgramBelow, kStagedDataBelow};

std::string WithCode(const std::string& text, DWORD code) {
  return text + " (error " + std::to_string(code) + ")";
}

// Users may add files and folders to what an administrator creates in C:\Windows\Temp: what
// another account owns is never vouched for.
bool IsStagers(const std::wstring& path, const std::string& ownerSid, std::string& problem) {
  if (JudgeStagedEntry(ownerSid, false, ProgramAccountSid()) == StagedEntryTrust::Stagers) return true;
  problem = "refused " + ToUtf8(path) + ": owned by another account (" +
            (ownerSid.empty() ? std::string("unreadable") : ownerSid) + ")";
  return false;
}

bool FolderIsStagers(const std::wstring& path, std::string& problem) {
  const UniqueHandle folder = OpenEntryToRead(path);
  const std::optional<FolderSecurity> security = folder ? ReadSecurity(folder.Get()) : std::nullopt;
  return IsStagers(path, security ? security->ownerSid : std::string(), problem);
}

// The digest of a file, or the problem.
bool DigestOf(const std::wstring& path, Sha256Digest& digest, std::string& problem) {
  const HeldFile file = HeldFile::Open(path);
  const auto read = file.Digest();
  if (!read) {
    problem = WithCode("cannot read " + ToUtf8(path), file.IsOpen() ? GetLastError() : file.OpenError());
    return false;
  }
  if (!IsStagers(path, file.OwnerSid(), problem)) return false;
  digest = *read;
  return true;
}

std::string ReparsePointProblem(const std::wstring& path) {
  return "refused " + ToUtf8(path) + ": a reparse point (junction or link), which the updater never follows";
}

// Every file below folder (relative = its path below the version folder), depth first. A
// reparse point stops it: the updater leaves those alone, and what lies behind one may be
// anybody's.
bool RecordFolder(const std::wstring& folder, const std::wstring& relative, const std::string& version,
                  StagingRecord& record, std::string& problem) {
  WIN32_FIND_DATAW entry;
  const UniqueFindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &entry));
  if (!search.Valid()) return true;  // a missing tree records nothing
  bool ok = true;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    const std::wstring below = relative + L"\\" + name;
    if (IsReparsePoint(entry.dwFileAttributes)) {
      problem = ReparsePointProblem(path);
      ok = false;
      continue;
    }
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ok = FolderIsStagers(path, problem) && RecordFolder(path, below, version, record, problem);
      continue;
    }
    Sha256Digest digest;
    ok = DigestOf(path, digest, problem);
    if (ok && !record.AddFile(version, ToUtf8(below), digest)) {
      problem = "cannot record " + ToUtf8(path) + " (not a name the updater installs)";
      ok = false;
    }
  } while (ok && FindNextFileW(search.Get(), &entry));
  return ok;
}

bool RecordVersion(const std::string& version, StagingRecord& record, std::string& problem) {
  if (!record.AddVersion(version)) {
    problem = "not a version name, or named twice: \"" + version + "\"";
    return false;
  }
  const std::wstring folder = FromActiveCodePage(VersionFolderPath(version));
  for (const char* tree : kStagedTrees) {
    // The folders on the way down: a missing one records nothing, a reparse point stops it.
    const std::wstring below = FromActiveCodePage(tree);
    std::wstring level = folder;
    for (size_t from = 0;;) {
      const DWORD attributes = GetFileAttributesW(level.c_str());
      if (IsReparsePoint(attributes)) {
        problem = ReparsePointProblem(level);
        return false;
      }
      if (attributes != INVALID_FILE_ATTRIBUTES && !FolderIsStagers(level, problem)) return false;
      if (from > below.size()) break;
      const size_t end = std::min(below.find(L'\\', from), below.size());
      level += L"\\" + below.substr(from, end - from);
      from = end + 1;
    }
    if (!RecordFolder(level, below, version, record, problem)) return false;
  }
  const std::wstring list = FromActiveCodePage(DeletionListPath(version));
  if (GetFileAttributesW(list.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  // Digest and entries from the same bytes.
  const HeldFile file = HeldFile::Open(list);
  const std::optional<std::string> bytes = file.ReadAll();
  if (!bytes) {
    problem = WithCode("cannot read " + ToUtf8(list), file.IsOpen() ? GetLastError() : file.OpenError());
    return false;
  }
  if (!IsStagers(list, file.OwnerSid(), problem)) return false;
  record.SetDeletionList(version, Sha256Of(*bytes));
  for (const std::string& line : MarkerLines(*bytes)) {
    if (!line.empty()) record.AddRetiredEntry(version, ToUtf8(FromActiveCodePage(line)));
  }
  return true;
}

// The updater the launcher copies from: the first of the two installed ones that opens.
std::optional<Sha256Digest> InstalledUpdaterDigest() {
  for (const char* source : {kInstalledUpdaterX86, kInstalledUpdater}) {
    const HeldFile file = HeldFile::Open(std::string(source), HeldFile::Use::Read, HeldFile::Reach::InstalledPath);
    if (file.IsOpen()) return file.Digest();
  }
  return std::nullopt;
}

std::vector<std::string> ListedVersions() {
  std::vector<std::string> versions;
  MarkerLineReader reader(kVersionsFile);
  for (std::string line; reader.Next(line);) {
    if (!line.empty()) versions.push_back(line);
  }
  return versions;
}

}  // namespace

StagedTreeRecord RecordStagedTree(const std::vector<std::string>& versions) {
  StagedTreeRecord result;
  for (const std::string& version : versions.empty() ? ListedVersions() : versions) {
    if (!RecordVersion(version, result.record, result.problem)) return result;
  }
  if (GetFileAttributesW(kUpdaterCopyW) != INVALID_FILE_ATTRIBUTES) {
    Sha256Digest digest;
    if (!DigestOf(kUpdaterCopyW, digest, result.problem)) return result;
    // Anyone may have put it there: only a copy of the installed updater is vouched for.
    if (digest != InstalledUpdaterDigest()) {
      result.problem = "refused " + std::string(kUpdaterCopy) + ": not a copy of the installed updater";
      return result;
    }
    result.record.SetUpdater(digest);
  }
  // The label to go back to if a recorded version can never be installed.
  const std::string installed = InstalledVersionText();
  if (installed != "0.0.0.0" && !result.record.HasVersion(installed)) result.record.SetBaseVersion(installed);
  DWORD error = 0;
  result.stored = StoreStagingRecord(result.record, error);
  if (!result.stored) result.problem = WithCode("cannot store the record", error);
  return result;
}

}  // namespace qo
