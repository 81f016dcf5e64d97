// One directory level as listed by FindFirstFileW / FindNextFileW, without "." and "..".
// The entries are read at once and the find handle closed again: the walks move files out of
// the directory and remove it while going through the entries, which an open find handle on
// it would prevent on some systems.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qo {

class DirectoryListing {
 public:
  // Lists directory + "\*.*".
  explicit DirectoryListing(const std::wstring& directory);

  bool IsOpen() const { return m_bListed; }
  const std::vector<WIN32_FIND_DATAW>& Entries() const { return m_entries; }

 private:
  bool m_bListed = false;
  std::vector<WIN32_FIND_DATAW> m_entries;
};

inline bool IsDirectoryEntry(const WIN32_FIND_DATAW& entry) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A junction or symbolic link, from the attributes GetFileAttributesW gives.
inline bool IsReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

inline bool IsReparseEntry(const WIN32_FIND_DATAW& entry) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace qo
