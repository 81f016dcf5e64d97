/*
 * Keeps each staged copy that could not be placed, keyed by its destination in upper case so names
 * differing only in case meet, with the handle held since its check. Remember replaces any earlier
 * entry for that key; DropOlder deletes the kept copy through that handle and forgets it.
 */
#include "updater/src/leftover_copies.h"

#include <windows.h>

#include <utility>

#include "common/log/log.h"
#include "common/text/text_convert.h"
#include "updater/src/apply_steps.h"
#include "updater/src/destination_folder.h"

namespace qou {

void LeftoverCopies::Remember(const std::wstring& destination, const std::wstring& stagedSource, qo::HeldFile staged) {
  m_stagedByDestination[UpperCased(destination)] = Leftover{qo::ToActiveCodePage(stagedSource), std::move(staged)};
}

// Does nothing when no copy is kept for this destination. A failed removal is only logged, and the
// entry is erased all the same.
void LeftoverCopies::DropOlder(const std::wstring& destination) {
  const auto found = m_stagedByDestination.find(UpperCased(destination));
  if (found == m_stagedByDestination.end()) return;
  Leftover& leftover = found->second;
  if (leftover.file.Remove())
    WriteLogF("   --- older staged copy dropped (%s)\r\n", leftover.loggedPath.c_str());
  else
    WriteLogF("   --- older staged copy not dropped (%s) reason(%d)\r\n", leftover.loggedPath.c_str(),
              static_cast<int>(GetLastError()));
  TheApplySteps().FileStepDone();
  // Closing the handle completes the deletion.
  m_stagedByDestination.erase(found);
}

}  // namespace qou
