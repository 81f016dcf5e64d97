// One installed folder, held open while the merge puts files into it, and its entries, listed
// once when the merge enters it. Held without sharing deletion, it cannot be renamed or swapped
// for a junction while it is held; a folder below an installation folder that is a junction,
// symbolic link or mount point is not held at all, so nothing is ever written through one.
// Whether a staged entry's destination exists is looked up in the listing rather than asked of
// the file system for every file: under Wine each lookup of a missing name reads the whole
// folder, so asking per file makes installing n new files into one folder cost n * n.
#pragma once

#include <windows.h>

#include <string>
#include <unordered_map>

#include "common/base/win_handle.h"

namespace qou {

class DestinationFolder {
 public:
  enum class Link {
    Follow,  // an installation folder itself: an administrator may have placed it elsewhere
    Refuse,  // a folder below one
  };

  // `folder` without a trailing backslash. `judgeOwner`: a folder of the data folder, which users
  // could once create: a folder another account owns or may write in is guarded first
  // (data_folder.h) and used only when that makes it the programs' own.
  DestinationFolder(const std::wstring& folder, Link link, bool judgeOwner);

  enum class State {
    Held,     // a folder, held, not a link (when refused): files may be put into it
    Missing,  // nothing there, or a file: every placement below it fails by itself, as logged
    Link,     // a junction, symbolic link or mount point: never entered
    Foreign,  // a stranger's, and it could not be made the programs' own: never written through
    Unheld,   // there, but it could not be held (HoldError)
  };
  State Status() const { return m_state; }
  // Files may be tried below it: held, or nothing there that could be written through.
  bool Usable() const { return m_state == State::Held || m_state == State::Missing; }
  // The system error code when the folder could not be held.
  DWORD HoldError() const { return m_holdError; }

  // The attributes of the entry with this name in any letter case; INVALID_FILE_ATTRIBUTES when
  // there is none.
  DWORD Attributes(const std::wstring& name) const;

 private:
  void Hold(const std::wstring& folder, Link link);
  // Owned by the programs and closed to others (read through the held handle).
  bool IsOurs() const;

  qo::UniqueHandle m_handle;
  State m_state = State::Unheld;
  DWORD m_holdError = 0;
  std::unordered_map<std::wstring, DWORD> m_attributesByName;  // key: the name in upper case
};

// Paths and names name the same entry in any letter case.
std::wstring UpperCased(std::wstring text);

}  // namespace qou
