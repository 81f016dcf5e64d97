#include "updater/src/leftover_copies.h"

#include <windows.h>

#include "common/log.h"
#include "updater/src/destination_folder.h"
#include "updater/src/step_seam.h"
#include "common/text_convert.h"

namespace qou {

void LeftoverCopies::Remember(const std::wstring& destination, const std::wstring& stagedSource) {
  m_stagedByDestination[UpperCased(destination)] = stagedSource;
}

void LeftoverCopies::DropOlder(const std::wstring& destination) {
  const auto found = m_stagedByDestination.find(UpperCased(destination));
  if (found == m_stagedByDestination.end()) return;
  const std::string staged = qo::ToActiveCodePage(found->second);
  if (DeleteFileW(found->second.c_str()))
    WriteLogF("   --- older staged copy dropped (%s)\r\n", staged.c_str());
  else
    WriteLogF("   --- older staged copy not dropped (%s) reason(%d)\r\n", staged.c_str(),
              static_cast<int>(GetLastError()));
  PassFileStep();
  m_stagedByDestination.erase(found);
}

}  // namespace qou
