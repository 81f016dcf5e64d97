#include "common/files/data_folder.h"

#include <cstdio>
#include <cwchar>
#include <string_view>

#include "common/files/debug_privilege.h"
#include "common/files/directory_listing.h"
#include "common/files/handle_ops.h"
#include "common/files/security_info.h"
#include "common/paths/staging_paths.h"
#include "common/text/text_convert.h"
#include "common/base/win_handle.h"

namespace qo {

namespace {

// The folders the programs and the player write logs to or load code from: judged all through.
constexpr std::wstring_view kDeepGuardedFolders[] = {L"Logs", L"runtime", L"lib"};

FolderTrust g_dataFolderTrust = FolderTrust::Trusted;
bool g_dataFolderJudged = false;
std::vector<std::string> g_notes;

void Note(const std::wstring& path, const std::string& what) {
  g_notes.push_back("[Data folder] " + ToActiveCodePage(path) + ": " + what + "\r\n");
}

// The entry itself, a link included, with the rights to judge, close, take back or move it. Held
// names refuse DELETE; the entry is then opened without it and can only be taken back.
UniqueHandle OpenEntryToGuard(const std::wstring& path) {
  constexpr DWORD kJudge = READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES;
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  constexpr DWORD kFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
  for (const DWORD access : {kJudge | DELETE, kJudge, static_cast<DWORD>(READ_CONTROL | FILE_READ_ATTRIBUTES)}) {
    UniqueHandle entry(CreateFileW(path.c_str(), access, kShare, nullptr, OPEN_EXISTING, kFlags, nullptr));
    if (entry || GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND) return entry;
  }
  return UniqueHandle();
}

enum class Guarded { Kept, Gone, Refused };

const char* ReasonOf(bool isLink, bool wrongKind) {
  if (isLink) return "a link";
  return wrongKind ? "not a folder" : "owned by another account";
}

Guarded MoveAsideOrTakeBack(HANDLE entry, const std::wstring& path, DWORD attributes, bool isLink, const char* reason) {
  std::wstring aside;
  if (MoveEntryAside(entry, path, aside)) {
    Note(path, std::string(reason) + ", moved aside to " + ToActiveCodePage(aside));
    return Guarded::Gone;
  }
  const DWORD error = GetLastError();
  // A held folder of a stranger cannot be renamed, but an administrator may always take it back;
  // what is in it is judged next.
  if (!isLink && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && TakeBack(entry)) {
    Note(path, std::string(reason) + ", taken back");
    return Guarded::Kept;
  }
  Note(path, std::string(reason) + ", not moved aside (" + std::to_string(error) + ")");
  return Guarded::Refused;
}

// Carries out the judgement on the entry held open.
Guarded CarryOut(EntryAction action, HANDLE entry, const std::wstring& path, DWORD attributes, bool isLink,
                 const char* reason) {
  switch (action) {
    case EntryAction::Keep:
      return Guarded::Kept;
    case EntryAction::ResetDacl:
      if (!SetProtectedDacl(entry)) break;
      Note(path, std::string(FolderTrustText(FolderTrust::OpenToOthers)) + ", closed");
      return Guarded::Kept;
    case EntryAction::MoveAside:
      return MoveAsideOrTakeBack(entry, path, attributes, isLink, reason);
    case EntryAction::TakeBack:
      if (TakeBack(entry) && SetProtectedDacl(entry)) {
        Note(path, std::string(reason) + ", taken back");
        return Guarded::Kept;
      }
      Note(path, std::string(reason) + ", not taken back (" + std::to_string(GetLastError()) + ")");
      return Guarded::Refused;
  }
  Note(path, std::string(FolderTrustText(FolderTrust::OpenToOthers)) + ", not closed (" +
                 std::to_string(GetLastError()) + ")");
  return Guarded::Refused;
}

enum class Judged { DataEntry, DataFolder, InstalledFolder };

// Judges what has the name (it was just seen there): anything but a folder is in the way of a
// folder, and an installed folder keeps what it holds.
Guarded GuardEntry(const std::wstring& path, Judged as) {
  const UniqueHandle entry = OpenEntryToGuard(path);
  if (!entry) return GetLastError() == ERROR_FILE_NOT_FOUND ? Guarded::Gone : Guarded::Refused;
  const DWORD attributes = AttributesOf(entry.Get());
  const std::optional<FolderSecurity> security = ReadSecurity(entry.Get());
  if (attributes == INVALID_FILE_ATTRIBUTES || !security) return Guarded::Refused;
  const bool isLink = ShowsALink(attributes, path);
  const bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool wrongKind = as != Judged::DataEntry && !isFolder;
  EntryAction action = JudgeDataEntry(*security, isLink, ProgramAccountSid());
  if (as == Judged::InstalledFolder)
    action = JudgeInstalledFolder(*security, isLink, isFolder, ProgramAccountSid());
  else if (wrongKind)
    action = EntryAction::MoveAside;
  return CarryOut(action, entry.Get(), path, attributes, isLink, ReasonOf(isLink, wrongKind));
}

// The files and links in a folder taken back: a stranger's are moved aside unentered; its folders
// are judged when the update enters them.
void GuardFilesIn(const std::wstring& folder) {
  const DirectoryListing listing(folder);
  for (const WIN32_FIND_DATAW& found : listing.Entries()) {
    if (!IsDirectoryEntry(found) || IsReparseEntry(found))
      GuardEntry(folder + L"\\" + found.cFileName, Judged::DataEntry);
  }
}

// Everything below a guarded folder of ours, links and strangers' entries never entered.
bool GuardBelow(const std::wstring& folder) {
  const DirectoryListing listing(folder);
  bool guarded = listing.IsOpen();
  for (const WIN32_FIND_DATAW& found : listing.Entries()) {
    const std::wstring path = folder + L"\\" + found.cFileName;
    const Guarded outcome = GuardEntry(path, Judged::DataEntry);
    if (outcome == Guarded::Refused) guarded = false;
    if (outcome == Guarded::Kept && IsDirectoryEntry(found) && !IsReparseEntry(found) && !GuardBelow(path))
      guarded = false;
  }
  return guarded;
}

bool IsDeepGuarded(std::wstring_view name) {
  for (const std::wstring_view deep : kDeepGuardedFolders)
    if (CompareStringOrdinal(deep.data(), static_cast<int>(deep.size()), name.data(), static_cast<int>(name.size()),
                             TRUE) == CSTR_EQUAL)
      return true;
  return false;
}

void ReportRefusedDataFolder(FolderTrust trust) {
  // Not into the log: the log lives in the very folder that is refused.
  char line[256];
  std::snprintf(line, sizeof line, "[Quelto Player] data folder %s, nothing is written through it (%s)\r\n",
                FolderTrustText(trust), kDataFolder);
  std::fputs(line, stdout);
  OutputDebugStringA(line);
}

}  // namespace

bool CreateProtectedFolder(const std::wstring& path) {
  PSECURITY_DESCRIPTOR descriptor = NewProtectedDescriptor();
  if (descriptor == nullptr) return false;
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  const bool created = CreateDirectoryW(path.c_str(), &attributes) != 0;
  const DWORD error = GetLastError();
  LocalFree(descriptor);
  SetLastError(error);
  return created;
}

FolderTrust GuardFolder(const std::wstring& path) {
  EnablePrivilege(SE_TAKE_OWNERSHIP_NAME);
  // A stranger may take the name again between the move and the creation: a few rounds only.
  for (int round = 0; round < 3; ++round) {
    if (CreateProtectedFolder(path)) return FolderTrust::Trusted;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return FolderTrust::ForeignOwner;
    switch (GuardEntry(path, Judged::DataFolder)) {
      case Guarded::Kept:
        return FolderTrust::Trusted;
      case Guarded::Gone:
        continue;
      case Guarded::Refused:
        return FolderTrust::ForeignOwner;
    }
  }
  return FolderTrust::ForeignOwner;
}

FolderTrust GuardInstalledFolder(const std::wstring& path) {
  EnablePrivilege(SE_TAKE_OWNERSHIP_NAME);
  switch (GuardEntry(path, Judged::InstalledFolder)) {
    case Guarded::Kept:
      GuardFilesIn(path);
      return FolderTrust::Trusted;
    case Guarded::Gone:
      return GuardFolder(path);
    case Guarded::Refused:
      break;
  }
  return FolderTrust::ForeignOwner;
}

FolderTrust PrepareDataFolder(const char* const* subFolders, std::size_t count) {
  if (g_dataFolderJudged) return g_dataFolderTrust;
  g_dataFolderJudged = true;
  const std::wstring dataFolder = kDataFolderW;
  g_dataFolderTrust = GuardFolder(dataFolder);
  for (std::size_t i = 0; i < count && g_dataFolderTrust == FolderTrust::Trusted; ++i) {
    const std::wstring name = FromActiveCodePage(subFolders[i]);
    const std::wstring sub = dataFolder + L"\\" + name;
    g_dataFolderTrust = GuardFolder(sub);
    if (g_dataFolderTrust == FolderTrust::Trusted && IsDeepGuarded(name) && !GuardBelow(sub))
      g_dataFolderTrust = FolderTrust::ForeignOwner;
  }
  if (g_dataFolderTrust != FolderTrust::Trusted) ReportRefusedDataFolder(g_dataFolderTrust);
  return g_dataFolderTrust;
}

FolderTrust DataFolderTrust() {
  static constexpr const char* kLogsOnly[] = {"Logs"};
  return PrepareDataFolder(kLogsOnly, 1);
}

std::vector<std::string> TakeDataFolderNotes() {
  std::vector<std::string> notes;
  notes.swap(g_notes);
  return notes;
}

}  // namespace qo
