#include "common/files/handle_ops.h"

#include <cstring>
#include <cwchar>
#include <random>
#include <string_view>
#include <vector>

#include "common/files/directory_listing.h"  // IsReparsePoint

namespace qo {

bool IsSamePath(const std::wstring& finalPath, const std::wstring& path) {
  std::wstring_view plain = finalPath;
  if (plain.starts_with(L"\\\\?\\UNC\\")) return false;
  if (plain.starts_with(L"\\\\?\\")) plain.remove_prefix(4);
  // Long paths are asked for in the "\\?\C:\..." form too.
  std::wstring_view asked = path;
  if (asked.starts_with(L"\\\\?\\") && !asked.starts_with(L"\\\\?\\UNC\\")) asked.remove_prefix(4);
  return !plain.empty() && plain.size() == asked.size() &&
         CompareStringOrdinal(plain.data(), static_cast<int>(plain.size()), asked.data(),
                              static_cast<int>(asked.size()), TRUE) == CSTR_EQUAL;
}

bool RenameByHandle(HANDLE handle, const std::wstring& destination, bool replaceExisting) {
  // FILE_RENAME_INFO ends in the name; the structure is allocated with room for it.
  const std::size_t nameBytes = destination.size() * sizeof(wchar_t);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replaceExisting ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->FileName, destination.data(), nameBytes);
  return SetFileInformationByHandle(handle, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0;
}

bool DeleteByHandle(HANDLE handle) {
  FILE_DISPOSITION_INFO info{};
  info.DeleteFile = TRUE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &info, sizeof info) != 0;
}

UniqueHandle OpenEntryToRead(const std::wstring& path) {
  return UniqueHandle(CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool ShowsALink(DWORD handleAttributes, const std::wstring& path) {
  return IsReparsePoint(handleAttributes) || IsReparsePoint(GetFileAttributesW(path.c_str()));
}

UniqueHandle OpenEntryForDelete(const std::wstring& path) {
  return UniqueHandle(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

namespace {

// After a failed open: true when nothing has the name (nothing to do), else false with the open's
// error kept.
bool NothingThere() {
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
  SetLastError(error);
  return false;
}

// Some systems open what a link leads to even when asked not to follow it (Wine does for a Unix
// symbolic link to a file, without showing a link anywhere): then the name shows a link, or the
// handle's path is not the one asked for, and changing it through the handle changes the target.
bool OpenedThroughALink(HANDLE entry, const std::wstring& path) {
  return IsReparsePoint(GetFileAttributesW(path.c_str())) || !IsSamePath(FinalPathOf(entry), path);
}

}  // namespace

bool RemoveEntryWithoutFollowing(const std::wstring& path) {
  const UniqueHandle entry = OpenEntryForDelete(path);
  if (!entry) return NothingThere();
  const DWORD attributes = AttributesOf(entry.Get());
  // A link itself may go; what it leads to may not.
  if (!IsReparsePoint(attributes) && OpenedThroughALink(entry.Get(), path)) {
    SetLastError(kLinkNotRemovable);
    return false;
  }
  // A read-only file refuses deletion; its attributes are ours to clear, through the handle.
  ClearReadOnly(entry.Get(), attributes);
  return DeleteByHandle(entry.Get());
}

std::wstring AsideName(const std::wstring& path) {
  std::random_device random;
  wchar_t suffix[24];
  std::swprintf(suffix, 24, L"_aside_%08x%08x", random(), random());
  return path + suffix;
}

bool MoveEntryAside(HANDLE entry, const std::wstring& path, std::wstring& aside) {
  aside = AsideName(path);
  // Some systems open a link's target even when asked not to follow it; renaming that handle
  // would move what the link leads to, so such a link stays where it is.
  if (IsReparsePoint(GetFileAttributesW(path.c_str())) && !IsReparsePoint(AttributesOf(entry))) {
    SetLastError(kLinkNotRemovable);
    return false;
  }
  return RenameByHandle(entry, aside, false);
}

bool MoveFolderAside(const std::wstring& path, std::wstring& aside) {
  const UniqueHandle entry = OpenEntryForDelete(path);
  const DWORD attributes = entry ? AttributesOf(entry.Get()) : INVALID_FILE_ATTRIBUTES;
  const bool isLink = ShowsALink(attributes, path);
  if (!isLink && (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)) {
    SetLastError(0);
    return false;
  }
  return MoveEntryAside(entry.Get(), path, aside);
}

bool ClearReadOnly(HANDLE handle, DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
  FILE_BASIC_INFO basic{};  // zero times: left as they are
  const DWORD cleared = attributes & ~FILE_ATTRIBUTE_READONLY;
  basic.FileAttributes = cleared != 0 ? cleared : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != 0;
}

bool ClearReadOnlyWithoutFollowing(const std::wstring& path) {
  const UniqueHandle entry(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!entry) return NothingThere();
  const DWORD attributes = AttributesOf(entry.Get());
  // What a link leads to is not this name's to change.
  if (IsReparsePoint(attributes) || OpenedThroughALink(entry.Get(), path)) {
    SetLastError(kLinkNotRemovable);
    return false;
  }
  return ClearReadOnly(entry.Get(), attributes);
}

DWORD AttributesOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return INVALID_FILE_ATTRIBUTES;
  return info.dwFileAttributes;
}

std::wstring FinalPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 && GetLastError() == ERROR_MORE_DATA) {
      // Some systems give no size for a path longer than the buffer: the longest one fits.
      path.assign(32768, L'\0');
      continue;
    }
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
  return {};
}

}  // namespace qo
