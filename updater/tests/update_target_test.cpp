/*
 * Checks UpdateTarget, built from a staging record and a callback that returns each version's
 * deletion list. Walking the versions in order, it keeps one target per path key: the last version
 * that stages or retires the path, its digest, whether the path ends absent, and whether an
 * earlier copy is contested. The tests query Of, RetiresNow and DecideCopy, and check that keys
 * join spellings of one file.
 */
#include "updater/rules/update_target.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qou {
namespace {

// Every byte is set to the given letter, so each letter names a distinct content in the
// expectations.
qo::Sha256Digest Digest(char fill) {
  qo::Sha256Digest digest{};
  digest.fill(static_cast<unsigned char>(fill));
  return digest;
}

constexpr char kX[] = "Program Files\\Quelto Player\\x.dat";

// Versions in order, each with the files it stages (path -> content letter) and the entries its
// list retires.
struct VersionSpec {
  std::string name;
  std::map<std::string, char> files;
  std::vector<std::string> retired;
};

// Versions are added in the order given. A list digest is recorded only for a version with retired
// entries. The callback uses at, which throws for a version that has no list.
struct Fixture {
  qo::StagingRecord record;
  std::map<std::string, std::vector<std::string>> lists;

  explicit Fixture(const std::vector<VersionSpec>& versions) {
    for (const VersionSpec& v : versions) {
      record.AddVersion(v.name);
      for (const auto& [path, content] : v.files)
        record.AddFile(v.name, path, Digest(content));
      if (!v.retired.empty()) {
        record.SetDeletionList(v.name, Digest('L'));
        lists[v.name] = v.retired;
      }
    }
  }
  UpdateTarget Target() const {
    return UpdateTarget(record, [this](const std::string& version) { return lists.at(version); });
  }
};

// Keys ignore letter case and separator style. The second version's upper-case X.DAT replaces x,
// and its forward-slash entry retires the first version's s.bin. An entry naming neither folder
// has an empty key and no target, leaving three targets.
TEST(UpdateTarget, TheLastVersionThatStagesOrRetiresAPathDecidesIt) {
  const Fixture f(
      {{"1.0.0.1", {{kX, 'a'}, {"ProgramData\\Quelto Player\\m\xc3\xbcsic\\s.bin", 's'}}, {}},
       {"1.0.0.2", {{"PROGRAM FILES\\quelto player\\X.DAT", 'b'}}, {"ProgramData/Quelto Player/m\xc3\xbcsic/S.bin"}},
       {"1.0.0.3", {}, {"Program Files/Quelto Player/gone.dll", "neither folder"}}});
  const UpdateTarget target = f.Target();
  const PathTarget* x = target.Of(UpdateTarget::KeyOfStagedPath(kX));
  ASSERT_NE(x, nullptr);
  EXPECT_FALSE(x->absent);
  EXPECT_EQ(x->version, "1.0.0.2");
  EXPECT_EQ(x->digest, Digest('b'));
  // A non-ASCII name staged by one version and retired by a later one, in either spelling.
  const PathTarget* s = target.Of(UpdateTarget::KeyOfEntry("ProgramData\\Quelto Player\\m\xc3\xbcsic\\s.bin"));
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->absent);
  EXPECT_EQ(s->version, "1.0.0.2");
  EXPECT_TRUE(target.Of(UpdateTarget::KeyOfEntry("Program Files/Quelto Player/gone.dll"))->absent);
  EXPECT_EQ(UpdateTarget::KeyOfEntry("neither folder"), "");
  EXPECT_EQ(target.All().size(), 3u);
}

// contested is set where an earlier version staged a copy and a later version changed the path.
// path is the spelling the deciding version staged, or empty when that version retired the path.
// y.dat is only listed before it is staged, so no earlier copy waits on it.
TEST(UpdateTarget, AStepAnEarlierCopyWaitsForIsContested) {
  const Fixture f(
      {{"1.0.0.1", {{kX, 'a'}, {"Program Files\\Quelto Player\\only.dat", 'o'}}, {}},
       {"1.0.0.2", {{"program files\\quelto player\\X.DAT", 'b'}}, {"Program Files/Quelto Player/y.dat"}},
       {"1.0.0.3", {{"Program Files\\Quelto Player\\y.dat", 'y'}}, {"Program Files/Quelto Player/only.dat"}}});
  const UpdateTarget target = f.Target();
  struct Case {
    const char* key;
    bool contested;
    const char* path;  // as the target's version records it
  } const cases[] = {
      {kX, true, "program files\\quelto player\\X.DAT"},
      {"Program Files\\Quelto Player\\only.dat", true, ""},  // retired after an earlier copy
      {"Program Files\\Quelto Player\\y.dat", false, "Program Files\\Quelto Player\\y.dat"},  // only a list before it
  };
  for (const Case& c : cases) {
    const PathTarget* t = target.Of(UpdateTarget::KeyOfStagedPath(c.key));
    ASSERT_NE(t, nullptr) << c.key;
    EXPECT_EQ(t->contested, c.contested) << c.key;
    EXPECT_EQ(t->path, c.path) << c.key;
  }
}

// A version's list is applied before its staged files, so a file it both retires and stages ends
// present, and the entry is not carried out.
TEST(UpdateTarget, AVersionsOwnListComesBeforeItsStagedFiles) {
  const Fixture f({{"1.0.0.1", {{kX, 'a'}}, {"Program Files/Quelto Player/x.dat"}}});
  const UpdateTarget target = f.Target();
  EXPECT_FALSE(target.Of(UpdateTarget::KeyOfStagedPath(kX))->absent);
  EXPECT_FALSE(target.RetiresNow("Program Files/Quelto Player/x.dat")) << "replaced in one step";
}

// RetiresNow is true only where the path's final state is absent. An entry with no key returns
// true and is left to the list's own rules.
TEST(UpdateTarget, ListEntriesAreCarriedOutOnlyWhereThePathEndsAbsent) {
  const Fixture f({{"1.0.0.1", {}, {"Program Files/Quelto Player/x.dat", "Program Files/Quelto Player/y.bin"}},
                   {"1.0.0.2", {{kX, 'b'}}, {}}});
  const UpdateTarget target = f.Target();
  EXPECT_FALSE(target.RetiresNow("Program Files/Quelto Player/x.dat")) << "a later version stages it";
  EXPECT_TRUE(target.RetiresNow("Program Files\\Quelto Player\\Y.BIN"));
  EXPECT_TRUE(target.RetiresNow("names neither folder")) << "left to the list's own rules";
}

// MarkDropped takes a version out of the target. old.dll's last word becomes the first version's
// retirement, and x falls back to its first copy, no longer contested.
TEST(UpdateTarget, ADroppedVersionLeavesEveryPathToTheVersionsBeforeIt) {
  Fixture f({{"1.0.0.1", {{kX, 'a'}}, {"Program Files/Quelto Player/old.dll"}},
             {"1.0.0.2", {{"Program Files\\Quelto Player\\old.dll", 'o'}, {kX, 'b'}}, {}}});
  EXPECT_FALSE(f.Target().RetiresNow("Program Files/Quelto Player/old.dll"));
  f.record.MarkDropped("1.0.0.2");
  const UpdateTarget target = f.Target();
  EXPECT_TRUE(target.RetiresNow("Program Files/Quelto Player/old.dll"));
  const PathTarget* x = target.Of(UpdateTarget::KeyOfStagedPath(kX));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->version, "1.0.0.1");
  EXPECT_FALSE(x->contested);
}

// The deciding version always places its copy. An earlier version places while the later step is
// still pending. Otherwise the result is DropReached when the installed file already holds the
// target, or DropObsolete when it does not. A key with no target is placed.
TEST(UpdateTarget, AStagedCopyGoesInUnlessItWouldUndoWhatALaterVersionDid) {
  const Fixture f({{"1.0.0.1", {{kX, 'a'}, {"Program Files\\Quelto Player\\r.dat", 'r'}}, {}},
                   {"1.0.0.2", {{kX, 'b'}}, {"Program Files/Quelto Player/r.dat"}}});
  const UpdateTarget target = f.Target();
  const std::string x = UpdateTarget::KeyOfStagedPath(kX);
  const std::string r = UpdateTarget::KeyOfStagedPath("Program Files\\Quelto Player\\r.dat");
  const struct {
    const char* name;
    std::string version;
    std::string key;
    bool laterStepPending;
    bool installedHolds;
    CopyDecision expected;
  } cases[] = {
      {"own target: always placed", "1.0.0.2", x, false, true, CopyDecision::Place},
      {"in order, the later copy follows", "1.0.0.1", x, true, false, CopyDecision::Place},
      {"in order, even where the bytes already match", "1.0.0.1", x, true, true, CopyDecision::Place},
      {"the later copy is in place", "1.0.0.1", x, false, true, CopyDecision::DropReached},
      {"the later copy is gone, the file changed since", "1.0.0.1", x, false, false, CopyDecision::DropObsolete},
      {"retired later, list still to come", "1.0.0.1", r, true, false, CopyDecision::Place},
      {"retired later and gone already", "1.0.0.1", r, false, true, CopyDecision::DropReached},
      {"retired later, list done, file back", "1.0.0.1", r, false, false, CopyDecision::DropObsolete},
      {"a path the record has no target for", "1.0.0.1", "other", false, false, CopyDecision::Place},
  };
  for (const auto& c : cases) {
    // The first callback answers whether the deciding version's step is still pending, and the
    // second whether the installed file holds the target; each case fixes both answers.
    const CopyDecision decision = target.DecideCopy(
        c.version, c.key, [&](const PathTarget&) { return c.laterStepPending; },
        [&](const PathTarget&) { return c.installedHolds; });
    EXPECT_EQ(decision, c.expected) << c.name;
  }
}

// Keys join simple one-to-one case pairs such as Ä/ä, σ/ς and dotless ı with I. ß does not expand
// to SS, İ and i stay apart, and a pair beyond the basic plane is not joined, so those stay two
// targets.
TEST(UpdateTarget, SpellingsOfOneFileOnWindowsShareOneTarget) {
  const struct {
    const char* what;
    std::string earlier;  // staged by the first version
    std::string later;    // staged by the second, or retired by its list
    bool laterRetires;
    bool oneFile;
  } cases[] = {
      {"\u00c4 then \u00e4", "\u00c4rger.bin", "\u00e4rger.bin", false, true},
      {"\u00d6 then \u00f6 retired", "\u00d6l.bin", "\u00f6l.bin", true, true},
      {"\u03c3 then \u03c2", "\u03c3.bin", "\u03c2.bin", false, true},
      {"dotless i then I retired", "f\u0131le.bin", "FILE.bin", true, true},
      {"sharp s then SS", "stra\u00dfe.bin", "STRASSE.bin", false, false},
      {"I with dot above then i retired", "\u0130.bin", "i.bin", true, false},
      {"a case pair beyond the BMP", "\U00010428.bin", "\U00010400.bin", false, false},
  };
  for (const auto& c : cases) {
    const std::string earlier = "Program Files\\Quelto Player\\" + c.earlier;
    VersionSpec second{"1.0.0.2", {}, {}};
    if (c.laterRetires)
      second.retired.push_back("Program Files/Quelto Player/" + c.later);
    else
      second.files["Program Files\\Quelto Player\\" + c.later] = 'w';
    const Fixture f({{"1.0.0.1", {{earlier, 'u'}}, {}}, second});
    const UpdateTarget target = f.Target();
    EXPECT_EQ(target.All().size(), c.oneFile ? 1u : 2u) << c.what;
    const PathTarget* path = target.Of(UpdateTarget::KeyOfStagedPath(earlier));
    ASSERT_NE(path, nullptr) << c.what;
    EXPECT_EQ(path->version, c.oneFile ? "1.0.0.2" : "1.0.0.1") << c.what;
    EXPECT_EQ(path->absent, c.oneFile && c.laterRetires) << c.what;
    // Once the second version's step is done, the first one's copy would only undo it.
    const CopyDecision older = target.DecideCopy(
        "1.0.0.1", UpdateTarget::KeyOfStagedPath(earlier), [](const PathTarget&) { return false; },
        [](const PathTarget&) { return true; });
    // As one file, the second version decides and its step is done with the installed file
    // matching, so the first copy is dropped as reached. As two files, the first version is its
    // own target and places.
    EXPECT_EQ(older, c.oneFile ? CopyDecision::DropReached : CopyDecision::Place) << c.what;
  }
}

}  // namespace
}  // namespace qou
