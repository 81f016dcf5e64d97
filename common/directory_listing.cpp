/*
 * Reads one directory level into a vector at construction, skipping "." and ".."; a local owner
 * class closes the find handle on leaving.
 */
#include "common/directory_listing.h"

#include <cwchar>

namespace qo {
namespace {

bool IsDotEntry(const wchar_t* name) {
  return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0;
}

// Closes the handle on every exit path; copying is deleted so it is never closed twice.
class FindHandle {
 public:
  explicit FindHandle(HANDLE handle) : m_hFind(handle) {}
  ~FindHandle() {
    if (m_hFind != INVALID_HANDLE_VALUE) FindClose(m_hFind);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  HANDLE Get() const { return m_hFind; }

 private:
  HANDLE m_hFind;
};

}  // namespace

DirectoryListing::DirectoryListing(const std::wstring& directory) {
  const std::wstring pattern = directory + L"\\*.*";
  WIN32_FIND_DATAW entry;
  FindHandle find(FindFirstFileW(pattern.c_str(), &entry));
  // A directory that cannot be listed leaves m_bListed false with no entries.
  if (find.Get() == INVALID_HANDLE_VALUE) return;
  m_bListed = true;
  do {
    if (!IsDotEntry(entry.cFileName)) m_entries.push_back(entry);
  } while (FindNextFileW(find.Get(), &entry));
}

}  // namespace qo
