#include "unix_link.h"

#include <memory>
#include <string_view>
#include <vector>

#include "files.h"
#include "wait.h"

namespace qotest {

namespace {

// Returns an empty string when the export is absent or the conversion fails, and every caller
// treats empty as failure.
std::wstring UnixPath(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  // Wine's own export: the Unix name of a Windows path.
  const auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (toUnix == nullptr) return {};
  char* unixPath = toUnix(path.c_str());
  if (unixPath == nullptr) return {};
  const std::wstring wide = Widen(unixPath);
  // The name is copied to a wide string before its heap buffer is released.
  HeapFree(GetProcessHeap(), 0, unixPath);
  return wide;
}

// Starts a Unix program through Wine. Its handle cannot be waited for: callers wait for what it
// does to the file system.
bool StartUnixCommand(const std::wstring& program, const std::wstring& arguments) {
  // The command line starts with the program's file name as its first word; Z:\bin\ln gives "ln -s
  // ...".
  std::wstring commandLine = program.substr(program.find_last_of(L'\\') + 1) + L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION created{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &created))
    return false;
  // Both handles are closed at once, since callers watch the file system instead of the process.
  CloseHandle(created.hProcess);
  CloseHandle(created.hThread);
  return true;
}

bool WaitForListing(const std::wstring& path, bool listed) {
  return WaitUntil([&] { return Listed(path) == listed; }, 10000);
}

}  // namespace

bool Listed(const std::wstring& path) {
  // Looks the name up in its parent's listing, ignoring letter case, rather than opening it; a
  // parent that cannot be listed gives false.
  const size_t slash = path.find_last_of(L'\\');
  const std::wstring name = path.substr(slash + 1);
  WIN32_FIND_DATAW entry;
  HANDLE first = FindFirstFileW((path.substr(0, slash) + L"\\*").c_str(), &entry);
  if (first == INVALID_HANDLE_VALUE) return false;
  const std::unique_ptr<void, decltype(&FindClose)> find(first, &FindClose);
  do {
    if (_wcsicmp(entry.cFileName, name.c_str()) == 0) return true;
  } while (FindNextFileW(find.get(), &entry));
  return false;
}

UnixFolderLink::UnixFolderLink(const std::wstring& link, const std::wstring& target) : m_link(link) {
  const std::wstring unixLink = UnixPath(link);
  const std::wstring unixTarget = UnixPath(target);
  if (unixLink.empty() || unixTarget.empty()) return;
  // Made only when ln started and the link then showed up in its folder within the limit.
  m_made = StartUnixCommand(L"Z:\\bin\\ln", L"-s \"" + unixTarget + L"\" \"" + unixLink + L"\"") &&
           WaitForListing(link, true);
}

UnixFolderLink::~UnixFolderLink() {
  RemoveUnixLink(m_link);
}

bool RemoveFolderPastUnixLinks(const std::wstring& folder) {
  // removed is true once RemoveDirectoryW succeeds or nothing stands at the folder's path any
  // more.
  const auto removed = [&folder] { return RemoveDirectoryW(folder.c_str()) || !PathExists(folder); };
  if (removed()) return true;
  const std::wstring unixFolder = UnixPath(folder);
  // find deletes only entries of link type, one level down, so neither files nor the links'
  // targets are touched; removal is then polled for up to WaitLimit(2000).
  return !unixFolder.empty() &&
         StartUnixCommand(L"Z:\\usr\\bin\\find", L"\"" + unixFolder + L"\" -mindepth 1 -maxdepth 1 -type l -delete") &&
         WaitUntil(removed, 2000);
}

bool FreeNameOfUnixLink(const std::wstring& path) {
  const auto free = [&path] {
    // Making a folder under the name is the test that it is free, and the folder is removed at
    // once so the probe leaves nothing behind.
    if (CreateDirectoryW(path.c_str(), nullptr)) return RemoveDirectoryW(path.c_str()) != 0;
    // Anything but a taken name (a missing parent): nothing stands there.
    return GetLastError() != ERROR_ALREADY_EXISTS;
  };
  // A visible entry is something real, so the answer is just whether it still exists; only a name
  // that is hidden yet taken goes on to rm.
  if (PathExists(path) || free()) return !PathExists(path);
  const std::wstring unixPath = UnixPath(path);
  return !unixPath.empty() && StartUnixCommand(L"Z:\\bin\\rm", L"-f \"" + unixPath + L"\"") && WaitUntil(free, 2000);
}

bool RemoveUnixLink(const std::wstring& path) {
  if (!Listed(path)) return true;
  const std::wstring unixLink = UnixPath(path);
  return !unixLink.empty() && StartUnixCommand(L"Z:\\bin\\rm", L"-f \"" + unixLink + L"\"") &&
         WaitForListing(path, false);
}

}  // namespace qotest
