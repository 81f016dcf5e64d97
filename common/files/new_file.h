// A file this process creates under a name nobody else had, held until it is moved into place or
// removed: what the elevated programs write is never a file someone else made first, and it takes
// the permissions of the folder it is created in.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/base/win_handle.h"

namespace qo {

class NewFile {
 public:
  // Creates the file exclusively (CREATE_NEW): fails when anything, a link included, already has
  // the name. Nobody else can open it while it is held.
  static NewFile Create(const std::wstring& path);

  bool IsOpen() const { return m_handle.Valid(); }
  // The system error code of a failed Create; 0 when open.
  DWORD CreateError() const { return m_createError; }
  HANDLE Handle() const { return m_handle.Get(); }

  // Each false with the system error code in GetLastError().
  bool Write(std::string_view bytes) const;
  bool Flush() const;
  // Moves the file over `destination` in one step; the installed file stays until then.
  bool ReplaceTo(const std::wstring& destination) const;
  // Deletes it (when the handle closes): a partial or unused copy never stays.
  bool Remove() const;
  void Close() { m_handle.Reset(); }

 private:
  UniqueHandle m_handle;
  DWORD m_createError = 0;
};

// Writes `bytes` to `path` as a new file: whatever had the name `scratch` is removed first without
// following a link, the file is created there exclusively, written, flushed and then moved over
// `path`. A link or a folder at `scratch` that cannot be removed as itself is left alone and the
// scratch name gets the process id appended; a folder (or a folder link) at `path` is moved aside
// unentered (MoveFolderAside). False with the system error code in GetLastError().
bool WriteFileAnew(const std::wstring& scratch, const std::wstring& path, std::string_view bytes);

// The content of the file at `path` read through a handle: "" when nothing is there; nothing when
// the name is a link (or the handle leads elsewhere), has more than one name (a hard link), or
// cannot be read. For fixed names whose old content a rewrite keeps.
std::optional<std::string> ReadWithoutFollowing(const std::wstring& path);

}  // namespace qo
