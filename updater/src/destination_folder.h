// The entries of one installed folder, listed once when the merge enters it. Whether a staged
// entry's destination exists is looked up here rather than asked of the file system for every
// file: under Wine each lookup of a missing name reads the whole folder, so asking per file
// makes installing n new files into one folder cost n * n.
#pragma once

#include <windows.h>

#include <string>
#include <unordered_map>

namespace qou {

class DestinationFolder {
 public:
  // `folder` without a trailing backslash; a folder that cannot be listed holds nothing.
  explicit DestinationFolder(const std::wstring& folder);

  // The attributes of the entry with this name in any letter case; INVALID_FILE_ATTRIBUTES when
  // there is none.
  DWORD Attributes(const std::wstring& name) const;

 private:
  std::unordered_map<std::wstring, DWORD> m_attributesByName;  // key: the name in upper case
};

// Paths and names name the same entry in any letter case.
std::wstring UpperCased(std::wstring text);

}  // namespace qou
