// Staged files this run could not put in place, by destination, each still held open as it was
// checked. A later version of the same run that puts its own file there, or retires it through
// its deletion list, makes the older staged copy obsolete: it is deleted through the handle held
// since its check (never by its name, which may lead elsewhere by now), so that a later run that
// finishes the older version does not install it over the newer state.
#pragma once

#include <map>
#include <string>

#include "common/files/held_file.h"

namespace qou {

class LeftoverCopies {
 public:
  void Remember(const std::wstring& destination, const std::wstring& stagedSource, qo::HeldFile staged);
  // The destination now holds a newer file or was retired: delete an older staged copy of it.
  void DropOlder(const std::wstring& destination);

 private:
  struct Leftover {
    std::string loggedPath;  // the staged path, as logged
    qo::HeldFile file;
  };
  std::map<std::wstring, Leftover> m_stagedByDestination;  // key: the destination in upper case
};

}  // namespace qou
