/*
 * Lists one directory level at construction, skipping "." and "..", and closes the find handle
 * before returning, so the listed entries can be moved or removed.
 */
#include "common/files/directory_listing.h"

#include <cwchar>

#include "common/base/win_handle.h"

namespace qo {
namespace {

bool IsDotEntry(const wchar_t* name) {
  return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0;
}

}  // namespace

DirectoryListing::DirectoryListing(const std::wstring& directory) {
  const std::wstring pattern = directory + L"\\*.*";
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(FindFirstFileW(pattern.c_str(), &entry));
  // Nothing listed leaves IsOpen false.
  if (find.Get() == INVALID_HANDLE_VALUE) return;
  m_bListed = true;
  do {
    if (!IsDotEntry(entry.cFileName)) m_entries.push_back(entry);
  } while (FindNextFileW(find.Get(), &entry));
}

}  // namespace qo
