#include "updater/rules/versions_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qou {
namespace {

TEST(VersionsRules, LinesNamingAPlainFolderAreFollowed) {
  const struct {
    const char* line;
    VersionLineUse use;
  } cases[] = {
      {"", VersionLineUse::Skip},
      {"1.1.3.3", VersionLineUse::Follow},
      // Any folder name the file lists, also one with blanks around it.
      {" 1.1.3.3", VersionLineUse::Follow},
      {"1.1.3", VersionLineUse::Follow},
      {"1.1.3.3a", VersionLineUse::Follow},
      // Elsewhere than directly in the temp folder.
      {"..\\..\\Users", VersionLineUse::Refuse},
      {"1.1/3.3", VersionLineUse::Refuse},
      {"C:\\Windows", VersionLineUse::Refuse},
      {"1.1.3.3:stream", VersionLineUse::Refuse},
      {"..", VersionLineUse::Refuse},
      {". .", VersionLineUse::Refuse},
      {" ", VersionLineUse::Refuse},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UseOfVersionLine(c.line), c.use) << "[" << c.line << "]";
}

TEST(VersionsRules, KeptAreTheVersionsWithRecordedFilesStillStagedOrAListLeft) {
  const struct {
    const char* name;
    std::vector<std::string> applied;
    std::set<std::string> recordedLeft;
    std::set<std::string> listsLeft;
    std::set<std::string> stillStaged;
    std::vector<std::string> keep;
    std::vector<std::string> looked;  // versions whose folders were looked at
  } cases[] = {
      {"all installed", {"1.1.3.3", "1.1.3.4"}, {}, {}, {"1.1.3.3"}, {}, {}},
      {"one held file", {"1.1.3.3", "1.1.3.4"}, {"1.1.3.4"}, {}, {"1.1.3.4"}, {"1.1.3.4"}, {"1.1.3.4"}},
      {"file order, not set order",
       {"1.1.3.9", "1.1.3.10"},
       {"1.1.3.10", "1.1.3.9"},
       {},
       {"1.1.3.9", "1.1.3.10"},
       {"1.1.3.9", "1.1.3.10"},
       {"1.1.3.9", "1.1.3.10"}},
      // What is staged but was never recorded can never be installed: no reason to keep it.
      {"only unrecorded files left", {"1.1.3.3"}, {}, {}, {"1.1.3.3"}, {}, {}},
      // Recorded but gone since (for instance cleaned up by hand).
      {"recorded file gone", {"1.1.3.3"}, {"1.1.3.3"}, {}, {}, {}, {"1.1.3.3"}},
      {"a version listed twice keeps both lines",
       {"1.1.3.3", "1.1.3.3"},
       {"1.1.3.3"},
       {},
       {"1.1.3.3"},
       {"1.1.3.3", "1.1.3.3"},
       {"1.1.3.3", "1.1.3.3"}},
      {"nothing applied", {}, {"1.1.3.3"}, {}, {"1.1.3.3"}, {}, {}},
      // A retired file still held: its list is all that is left of the version.
      {"list left, nothing staged", {"1.1.3.3", "1.1.3.4"}, {}, {"1.1.3.3"}, {}, {"1.1.3.3"}, {}},
      {"list left and held file, in file order",
       {"1.1.3.3", "1.1.3.4", "1.1.3.5"},
       {"1.1.3.3"},
       {"1.1.3.5"},
       {"1.1.3.3"},
       {"1.1.3.3", "1.1.3.5"},
       {"1.1.3.3"}},
      {"list left, recorded files gone", {"1.1.3.3"}, {"1.1.3.3"}, {"1.1.3.3"}, {}, {"1.1.3.3"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> looked;
    const std::vector<std::string> keep =
        VersionsToKeep(c.applied, c.recordedLeft, c.listsLeft, [&](const std::string& version) {
          looked.push_back(version);
          return c.stillStaged.count(version) != 0;
        });
    EXPECT_EQ(keep, c.keep);
    EXPECT_EQ(looked, c.looked);
  }
}

TEST(VersionsRules, TheLabelGoesBackToTheLastVersionInstalledInFull) {
  const std::vector<std::string> order{"1.0.0.2", "1.0.0.3", "1.0.0.4"};
  const struct {
    std::set<std::string> never;
    const char* base;
    const char* label;
  } cases[] = {
      {{"1.0.0.3"}, "1.0.0.1", "1.0.0.2"},
      {{"1.0.0.2"}, "1.0.0.1", "1.0.0.1"},             // the first one: what was installed before
      {{"1.0.0.4", "1.0.0.2"}, "1.0.0.1", "1.0.0.1"},  // the first of several decides
      {{"1.0.0.2"}, "", ""},                           // nothing earlier known
      {{"9.9.9.9"}, "1.0.0.1", "1.0.0.4"},             // none of these: the last one
  };
  for (const auto& c : cases)
    EXPECT_EQ(LabelAfterSettling(order, c.never, c.base), c.label) << c.label;
}

}  // namespace
}  // namespace qou
