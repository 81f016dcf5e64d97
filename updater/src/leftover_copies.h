// Staged files this run could not put in place, by destination. A later version of the same run
// that puts its own file there, or retires it through its deletion list, makes the older staged
// copy obsolete: it is deleted, so that a later run that finishes the older version does not
// install it over the newer state.
#pragma once

#include <map>
#include <string>

namespace qou {

class LeftoverCopies {
 public:
  void Remember(const std::wstring& destination, const std::wstring& stagedSource);
  // The destination now holds a newer file or was retired: delete an older staged copy of it.
  void DropOlder(const std::wstring& destination);

 private:
  std::map<std::wstring, std::wstring> m_stagedByDestination;  // key: the destination in upper case
};

}  // namespace qou
