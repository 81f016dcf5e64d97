/*
 * Decides by a substring test which destinations take the temporary-name route.
 */
#include "updater/rules/merge_rules.h"

namespace qou {

bool TakesTempRoute(std::string_view destination) {
  return destination.find(".exe") != std::string_view::npos || destination.find(".EXE") != std::string_view::npos;
}

}  // namespace qou
