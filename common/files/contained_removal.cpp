#include "common/files/contained_removal.h"

#include <vector>

#include "common/files/handle_ops.h"
#include "common/base/win_handle.h"

namespace qo {

namespace {

bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool StartsWithFolder(const std::wstring& path, const std::wstring& folder) {
  if (folder.empty() || path.size() <= folder.size() + 1 || path[folder.size()] != L'\\') return false;
  return CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                              static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

// Held without sharing deletion: nobody renames or replaces it while it is held.
UniqueHandle HoldFolder(const std::wstring& path, DWORD linkFlag) {
  return UniqueHandle(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | linkFlag, nullptr));
}

// Some systems open a link's target even when asked not to follow it; the name still shows what
// it is, and once the entry is held that name cannot change.
bool HeldEntryIsLink(HANDLE handle, const std::wstring& path) {
  return IsLink(AttributesOf(handle)) || IsLink(GetFileAttributesW(path.c_str()));
}

}  // namespace

DWORD RemoveInside(const std::wstring& folder, const std::wstring& path, EntryKind kind) {
  if (!StartsWithFolder(path, folder)) return kLinkInTheWay;
  const UniqueHandle root = HoldFolder(folder, 0);
  if (!root) return GetLastError();
  const std::wstring rootFinal = FinalPathOf(root.Get());
  if (rootFinal.empty()) return GetLastError() != 0 ? GetLastError() : kLinkInTheWay;

  std::vector<UniqueHandle> held;
  std::size_t next = folder.size() + 1;
  for (;;) {
    const std::size_t separator = path.find(L'\\', next);
    if (separator == std::wstring::npos) break;
    const std::wstring step = path.substr(0, separator);
    UniqueHandle folderOnTheWay = HoldFolder(step, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!folderOnTheWay) return GetLastError();
    if (HeldEntryIsLink(folderOnTheWay.Get(), step)) return kLinkInTheWay;
    if (!IsFolder(AttributesOf(folderOnTheWay.Get()))) return ERROR_PATH_NOT_FOUND;
    held.push_back(std::move(folderOnTheWay));
    next = separator + 1;
  }

  const UniqueHandle entry = OpenEntryForDelete(path);
  if (!entry) return GetLastError();
  if (HeldEntryIsLink(entry.Get(), path)) return kLinkInTheWay;
  const DWORD attributes = AttributesOf(entry.Get());
  // Not error 5 (DeleteFile's): that one means a held file, worth waiting for.
  if (kind == EntryKind::File && IsFolder(attributes)) return kFolderNotAFile;
  if (kind == EntryKind::EmptyFolder && !IsFolder(attributes)) return ERROR_DIRECTORY;
  const bool readOnly = kind == EntryKind::File && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  // The entry itself, reached by this very path below the folder, and nothing a link leads to.
  std::wstring rootPlain = rootFinal;
  if (rootPlain.starts_with(L"\\\\?\\")) rootPlain.erase(0, 4);
  if (!IsSamePath(FinalPathOf(entry.Get()), rootPlain + path.substr(folder.size()))) return kLinkInTheWay;
  // A read-only file refuses deletion as a held one does; its attribute is cleared through the
  // handle that was just checked.
  if (readOnly && !ClearReadOnly(entry.Get(), attributes)) return GetLastError();
  return DeleteByHandle(entry.Get()) ? 0 : GetLastError();
}

}  // namespace qo
