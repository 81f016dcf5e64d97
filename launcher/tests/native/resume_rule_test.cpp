// Which leftovers the launcher resumes: only what a trusted staging record names and finds
// still left, and only when something could be put in place now.
#include <gtest/gtest.h>

#include <optional>
#include <map>
#include <string>
#include <vector>

#include "resume_rule.h"
#include "two_version_record.h"

namespace {

using qol::ResumeVerdict;

// Asserts that the helper's record is trusted, so a wrong digest in the shared text fails here and
// not as an odd verdict in some row.
qo::LoadedStagingRecord Trusted() {
  qo::LoadedStagingRecord loaded = qol::test::TrustedRecord();
  EXPECT_TRUE(loaded.IsTrusted());
  return loaded;
}

// The two-version text is checked against the digest "00", which does not match it, so the record
// loads but is not trusted.
qo::LoadedStagingRecord Untrusted() {
  return qol::test::ForgedRecord();
}

// Every case runs under a limit of three counted resumes, and callers set skipped and the
// fingerprints. As the rows use it, an empty resumes means a staging that was never handed over.
qol::ResumeFacts Facts(std::optional<int> resumes, bool updaterJustRan) {
  qol::ResumeFacts facts;
  facts.resumes = resumes;
  facts.updaterJustRan = updaterJustRan;
  facts.limit = 3;
  return facts;
}

// Each row gives the leftover versions in the temp folder, the record, what probing each version
// finds and the pause state. It expects the verdict, the versions the plan carries and, for a
// Resume, its reason.
TEST(ResumeRule, OnlyWhatTheRecordVouchesForResumes) {
  using qol::LeftFiles;
  using qol::ResumeReason;
  const std::vector<std::string> both = {"1.1.3.3", "1.1.3.4"};
  const std::vector<std::string> planted = {"9.9.9.9"};
  const std::map<std::string, LeftFiles> oneFree = {{"1.1.3.3", LeftFiles::SomeFree}, {"1.1.3.4", LeftFiles::AllHeld}};
  const std::map<std::string, LeftFiles> allFree = {{"1.1.3.3", LeftFiles::SomeFree}, {"1.1.3.4", LeftFiles::SomeFree}};
  const std::map<std::string, LeftFiles> allHeld = {{"1.1.3.3", LeftFiles::AllHeld}, {"1.1.3.4", LeftFiles::AllHeld}};
  const std::map<std::string, LeftFiles> nothingToProbe = {{"1.1.3.3", LeftFiles::None}, {"1.1.3.4", LeftFiles::None}};
  // Empty is a trusted record that names no version; Forged has the two versions but fails its
  // digest.
  enum class Rec { Trusted, Forged, Empty };
  const struct {
    const char* name;
    std::optional<int> resumes;
    bool updaterJustRan;
    std::vector<std::string> left;
    Rec record;
    std::map<std::string, LeftFiles> files;
    // Starts already paused since the last resume: with resumes 3 one skip is enough, with 4 it is
    // not, and with 40 three are.
    int skipped;
    std::optional<std::uint64_t> lastFingerprint;  // the probe sees 7 now
    ResumeVerdict verdict;
    // A trusted record that names versions supplies them, whatever is left; otherwise the plan
    // carries the leftovers as found, as the planted rows show.
    std::vector<std::string> versions;
    ResumeReason reason;
  } cases[] = {
      {"nothing staged, nothing recorded", 0, false, {}, Rec::Forged, {}, 0, {}, ResumeVerdict::NothingLeft, {}, {}},
      {"nothing staged, an empty record", 0, false, {}, Rec::Empty, {}, 0, {}, ResumeVerdict::NothingLeft, {}, {}},
      // A staging cut off before the hand-over: the record vouches for what it staged.
      {"staged, never handed over",
       std::nullopt,
       false,
       both,
       Rec::Trusted,
       oneFree,
       0,
       {},
       ResumeVerdict::Resume,
       both,
       {}},
      {"planted, never handed over",
       std::nullopt,
       false,
       both,
       Rec::Forged,
       oneFree,
       0,
       {},
       ResumeVerdict::NeverHandedOver,
       both,
       {}},
      {"no trusted record", 0, false, both, Rec::Forged, oneFree, 0, {}, ResumeVerdict::RecordNotTrusted, both, {}},
      {"leftovers a record naming nothing does not vouch for",
       0,
       false,
       planted,
       Rec::Empty,
       {},
       0,
       {},
       ResumeVerdict::NotRecorded,
       planted,
       {}},
      // Whatever the temp folder shows, the record's versions are what is resumed.
      {"planted beside the record's versions",
       0,
       false,
       planted,
       Rec::Trusted,
       allFree,
       0,
       {},
       ResumeVerdict::Resume,
       both,
       {}},
      {"recorded, nothing left to probe: the updater settles it",
       0,
       false,
       {},
       Rec::Trusted,
       nothingToProbe,
       0,
       {},
       ResumeVerdict::Resume,
       both,
       {}},
      {"last counted resume", 2, false, both, Rec::Trusted, oneFree, 0, {}, ResumeVerdict::Resume, both, {}},
      // Paused after the limit: a change of what the probe sees, or the back-off, resumes.
      {"limit reached", 3, false, both, Rec::Trusted, oneFree, 0, 7, ResumeVerdict::Paused, both, {}},
      {"limit reached, no fingerprint kept",
       3,
       false,
       both,
       Rec::Trusted,
       oneFree,
       0,
       {},
       ResumeVerdict::Paused,
       both,
       {}},
      {"paused, the files changed", 3, false, both, Rec::Trusted, oneFree, 0, 6, ResumeVerdict::Resume, both,
       ResumeReason::Changed},
      {"paused, the back-off passed", 3, false, both, Rec::Trusted, oneFree, 1, 7, ResumeVerdict::Resume, both,
       ResumeReason::BackedOff},
      {"paused longer after more resumes",
       4,
       false,
       both,
       Rec::Trusted,
       oneFree,
       1,
       7,
       ResumeVerdict::Paused,
       both,
       {}},
      {"paused at the longest", 40, false, both, Rec::Trusted, oneFree, 3, 7, ResumeVerdict::Resume, both,
       ResumeReason::BackedOff},
      // Starts while the files are held spend nothing: the file arrives at the first start after.
      {"every file left is held", 0, false, both, Rec::Trusted, allHeld, 0, {}, ResumeVerdict::StillInUse, both, {}},
      {"every file held while paused",
       5,
       false,
       both,
       Rec::Trusted,
       allHeld,
       3,
       6,
       ResumeVerdict::StillInUse,
       both,
       {}},
      // Handing the leftovers straight back to the updater would loop.
      {"started by the updater", 0, true, both, Rec::Trusted, allFree, 0, {}, ResumeVerdict::UpdaterJustRan, both, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qol::ResumeFacts facts = Facts(c.resumes, c.updaterJustRan);
    facts.skipped = c.skipped;
    // The probe always sees 7, so a last fingerprint of 7 means nothing changed and 6 means the
    // files changed. With no fingerprint kept, a paused case stays paused.
    facts.fingerprint = 7;
    facts.lastFingerprint = c.lastFingerprint;
    const qo::LoadedStagingRecord record = c.record == Rec::Trusted ? Trusted()
                                           : c.record == Rec::Empty ? qol::test::EmptyRecord()
                                                                    : Untrusted();
    // Versions missing from the row's map probe as None. One SomeFree among the versions is enough
    // to resume, while every version AllHeld gives StillInUse, even while paused.
    const qol::ResumePlan plan = qol::PlanResume(facts, c.left, record, [&](const std::string& version) {
      const auto found = c.files.find(version);
      return found == c.files.end() ? LeftFiles::None : found->second;
    });
    EXPECT_EQ(plan.verdict, c.verdict);
    EXPECT_EQ(plan.versions, c.versions);
    // The reason only means something for a Resume, so other verdicts leave it unchecked.
    if (plan.verdict == ResumeVerdict::Resume) {
      EXPECT_EQ(plan.reason, c.reason);
    }
  }
}

TEST(ResumeRule, AVersionTheRecordSaysIsDoneIsNotResumed) {
  std::string text = qol::test::kTwoVersionRecord;
  text += "done 1.1.3.3\r\n";
  // The digest is taken over the text with the appended line, so the changed record is still
  // trusted.
  const qo::LoadedStagingRecord record = qo::TrustStagingRecord(text, qo::DigestHex(qo::Sha256Of(text)));
  ASSERT_TRUE(record.IsTrusted());
  const qol::ResumePlan plan =
      qol::PlanResume(Facts(0, false), {}, record, [](const std::string&) { return qol::LeftFiles::SomeFree; });
  EXPECT_EQ(plan.verdict, ResumeVerdict::Resume);
  EXPECT_EQ(plan.versions, std::vector<std::string>{"1.1.3.4"});
}

// Past the limit of 3, the starts needed between resumes grow by one per resume, from 2 at 3
// resumes up to a cap of 4.
TEST(ResumeRule, ThePauseGrowsToEveryFourthStartAndNeverEnds) {
  const struct {
    int resumes;
    int between;
  } cases[] = {{3, 2}, {4, 3}, {5, 4}, {6, 4}, {1000, 4}};
  for (const auto& c : cases)
    EXPECT_EQ(qol::StartsBetweenPausedResumes(c.resumes, 3), c.between) << c.resumes;
  // Walked start by start from the limit: however many resumes failed, one comes within 4 starts.
  int resumes = 3;
  // Paused starts since the last resume, fed back as the launcher would keep them.
  int skipped = 0;
  int sinceLast = 0;
  for (int start = 0; start < 60; ++start) {
    qol::ResumeFacts facts = Facts(resumes, false);
    facts.skipped = skipped;
    // emplace returns the stored value, so the current and last fingerprints are both 1 and only
    // the back-off can resume.
    facts.fingerprint = facts.lastFingerprint.emplace(1);
    const auto plan =
        qol::PlanResume(facts, {}, Trusted(), [](const std::string&) { return qol::LeftFiles::SomeFree; });
    // Traced: start 0 is paused and start 1 resumes at 3 resumes. After that every third start
    // resumes, and later every fourth, so at most three pauses run in a row.
    ++sinceLast;
    if (plan.verdict == ResumeVerdict::Resume) {
      ++resumes;
      skipped = 0;
      sinceLast = 0;
    } else {
      ASSERT_EQ(plan.verdict, ResumeVerdict::Paused);
      ++skipped;
    }
    ASSERT_LT(sinceLast, 4) << "start " << start;
  }
  // The walk ends at 18 resumes: one each at starts 1 and 4, then one at every fourth start from 8
  // to 56.
  EXPECT_GT(resumes, 15);
}

// Fingerprints must match for the same paths and results, and must differ when a result changes or
// a path goes.
TEST(ResumeRule, TheFingerprintFollowsEachPathAndItsProbe) {
  const auto of = [](std::vector<std::pair<std::wstring, unsigned long>> probes) {
    qol::PendingFingerprint fingerprint;
    for (const auto& [path, result] : probes)
      fingerprint.Add(path, result);
    return fingerprint.Value();
  };
  const auto held = of({{L"C:\\a.dll", 32}, {L"C:\\b.dll", 0}});
  EXPECT_EQ(held, of({{L"C:\\a.dll", 32}, {L"C:\\b.dll", 0}}));
  EXPECT_NE(held, of({{L"C:\\a.dll", 0}, {L"C:\\b.dll", 0}})) << "the holder let go";
  EXPECT_NE(held, of({{L"C:\\a.dll", 5}, {L"C:\\b.dll", 0}})) << "another kind of holder";
  EXPECT_NE(held, of({{L"C:\\a.dll", 32}})) << "a file went";
  // Both pairs concatenate to the same characters, so the value must mark where one path ends.
  EXPECT_NE(of({{L"C:\\ab", 0}, {L"c", 0}}), of({{L"C:\\a", 0}, {L"bc", 0}})) << "paths do not run together";
}

TEST(ResumeRule, JoinsVersionsForTheLog) {
  // Versions are joined with a comma and a space, and no versions give an empty string.
  EXPECT_EQ(qol::JoinVersions({}), "");
  EXPECT_EQ(qol::JoinVersions({"1.1.3.3"}), "1.1.3.3");
  EXPECT_EQ(qol::JoinVersions({"1.1.3.3", "1.1.3.4"}), "1.1.3.3, 1.1.3.4");
}

}  // namespace
