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

// Listed in its folder. Wine lists no link whose target has gone, yet it keeps its folder from
// being removed and its name from being taken: the two calls below free them.
bool Listed(const std::wstring& path);

// Removes a folder whose entries Wine no longer lists (links whose target has gone): every link
// right inside it goes on the Unix side, never followed, then the folder; true when it is gone.
bool RemoveFolderPastUnixLinks(const std::wstring& folder);

// Frees a name that shows nothing yet is taken (a link whose target has gone): removed on the
// Unix side as a link (never a folder); true when a folder could be made under the name.
bool FreeNameOfUnixLink(const std::wstring& path);

}  // namespace qotest
