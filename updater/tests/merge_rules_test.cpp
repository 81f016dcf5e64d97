/*
 * Checks TakesTempRoute, which sends a destination through a temporary name when ".exe" or ".EXE"
 * appears anywhere in its text, not only as the extension.
 */
#include "updater/rules/merge_rules.h"

#include <gtest/gtest.h>

namespace qou {
namespace {

// Mixed case such as ".Exe" takes the plain route, and "xexe" fails because it lacks the dot.
TEST(MergeRules, TempRouteForExeAnywhereInEitherExactCase) {
  const struct {
    const char* destination;
    bool viaTemp;
  } cases[] = {
      {"C:\\Program Files (x86)\\Quelto Player\\qolauncher.exe", true},
      {"C:\\Program Files (x86)\\Quelto Player\\PATCHRUN.EXE", true},
      {"C:\\Program Files (x86)\\Quelto Player\\x.exe.config", true},
      {"C:\\Program Files (x86)\\Quelto Player\\tools.exe\\readme.txt", true},
      {"C:\\Program Files (x86)\\Quelto Player\\x.Exe", false},
      {"C:\\Program Files (x86)\\Quelto Player\\x.exE", false},
      {"C:\\Program Files (x86)\\Quelto Player\\x.ex", false},
      {"C:\\Program Files (x86)\\Quelto Player\\xexe", false},
      {"C:\\Program Files (x86)\\Quelto Player\\lib\\core.dll", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TakesTempRoute(c.destination), c.viaTemp) << c.destination;
}

}  // namespace
}  // namespace qou
