/*
 * File and folder helpers for tests on top of Win32. Each narrow-path overload converts through
 * the active code page and calls its wide twin. CreateFolders builds missing parents recursively
 * and is used by WriteWholeFile, CopyFileTo and MakeScratchFolder before they write. RemoveTree
 * walks folders depth-first and removes links without entering them, handing Wine's Unix links to
 * unix_link.h.
 */
#include "files.h"

#include <windows.h>

#include "common/text/text_convert.h"
#include "common/base/win_handle.h"
#include "unix_link.h"

namespace qotest {

std::wstring Widen(std::string_view ansi) {
  return qo::FromActiveCodePage(ansi);
}

std::string Narrow(std::wstring_view wide) {
  return qo::ToActiveCodePage(wide);
}

namespace {

// Either separator counts. "C:\a" gives "C:", and a bare name gives "".
std::wstring ParentOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

bool PathExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool PathExists(const std::string& path) {
  return PathExists(Widen(path));
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolders(const std::wstring& path) {
  // An empty path gives false, and an existing folder gives true without any work.
  if (path.empty() || IsFolder(path)) return !path.empty();
  const std::wstring parent = ParentOf(path);
  // Stop at a drive root such as "C:".
  if (!parent.empty() && parent.back() != L':') CreateFolders(parent);
  // The results of the recursion and of CreateDirectoryW are not checked, because the final
  // IsFolder decides. A folder made by someone else in between also counts.
  CreateDirectoryW(path.c_str(), nullptr);
  return IsFolder(path);
}

bool WriteWholeFile(const std::wstring& path, std::string_view bytes) {
  const std::wstring parent = ParentOf(path);
  if (!parent.empty()) CreateFolders(parent);
  // CREATE_ALWAYS replaces any existing file, so the result holds exactly these bytes.
  qo::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  DWORD written = 0;
  return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  return WriteWholeFile(Widen(path), bytes);
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
  // The wide sharing lets a test read a file that a running program still holds open for writing
  // or deleting.
  qo::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0) {
    bytes.append(buffer, read);
  }
  return bytes;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  return ReadWholeFile(Widen(path));
}

bool RemoveTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // When the attributes cannot be read, the call succeeds unless Listed reports the path.
  // RemoveUnixLink then decides.
  if (attributes == INVALID_FILE_ATTRIBUTES) return !Listed(path) || RemoveUnixLink(path);
  // A junction or link is removed itself, never entered nor changed: what it shows lies elsewhere.
  // Wine shows a Unix link to a folder so, and only the Unix side removes that.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
      RemoveDirectoryW(path.c_str());
    else
      DeleteFileW(path.c_str());
    return !Listed(path) || RemoveUnixLink(path);
  }
  // Clears read-only and hidden so that DeleteFileW and RemoveDirectoryW are not refused.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return DeleteFileW(path.c_str()) != 0;

  {
    WIN32_FIND_DATAW entry;
    const qo::UniqueFindHandle search(FindFirstFileW((path + L"\\*").c_str(), &entry));
    if (search.Valid()) {
      do {
        const std::wstring name = entry.cFileName;
        // The results of the child removals are ignored. The final PathExists check decides.
        if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
      } while (FindNextFileW(search.Get(), &entry));
    }
  }  // the search is closed before its folder goes
  // Only a folder that is still not empty goes on to the Unix-side removal.
  if (!RemoveDirectoryW(path.c_str()) && GetLastError() == ERROR_DIR_NOT_EMPTY) RemoveFolderPastUnixLinks(path);
  return !PathExists(path);
}

bool CopyFileTo(const std::wstring& from, const std::wstring& to) {
  const std::wstring parent = ParentOf(to);
  if (!parent.empty()) CreateFolders(parent);
  // Clears a read-only target so that CopyFileW can overwrite it. On a missing target the call
  // fails harmlessly.
  SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
  return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

std::wstring MakeScratchFolder(const std::wstring& name) {
  wchar_t temp[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, temp);
  // GetTempPathW returns the path with a trailing backslash, so this gives, for example,
  // "...\Temp\qo-test-1234-copy".
  std::wstring folder = std::wstring(temp, length) + L"qo-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
  // Removes what an earlier process with the same id left, so the folder starts empty.
  RemoveTree(folder);
  CreateFolders(folder);
  return folder;
}

}  // namespace qotest
