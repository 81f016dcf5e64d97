// Links made on the Unix side of Wine, as a stranger makes junctions on Windows: Wine shows a
// symbolic link to a folder as a junction (a folder with the reparse-point attribute), and a walk
// that follows it reaches the target.
#pragma once

#include <windows.h>

#include <string>

namespace qotest {

// A symbolic link to a folder (or a file). Removed again (on the Unix side: Windows calls see a
// folder) when the object goes, unless something moved it away.
class UnixFolderLink {
 public:
  UnixFolderLink(const std::wstring& link, const std::wstring& target);
  ~UnixFolderLink();
  UnixFolderLink(const UnixFolderLink&) = delete;
  UnixFolderLink& operator=(const UnixFolderLink&) = delete;
  bool Made() const { return m_made; }

 private:
  std::wstring m_link;
  bool m_made = false;
};

// Removes the link at `path` itself on the Unix side (never what it leads to); true when it is gone.
bool RemoveUnixLink(const std::wstring& path);

// Listed in its folder: also true for a link whose target has gone, which no other call sees.
bool Listed(const std::wstring& path);

}  // namespace qotest
