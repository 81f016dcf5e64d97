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

qo::LoadedStagingRecord Trusted() {
  qo::LoadedStagingRecord loaded = qol::test::TrustedRecord();
  EXPECT_TRUE(loaded.IsTrusted());
  return loaded;
}

qo::LoadedStagingRecord Untrusted() {
  return qol::test::ForgedRecord();
}

TEST(ResumeRule, OnlyWhatTheRecordVouchesForResumes) {
  using qol::LeftFiles;
  const std::vector<std::string> both = {"1.1.3.3", "1.1.3.4"};
  const std::vector<std::string> planted = {"9.9.9.9"};
  const std::map<std::string, LeftFiles> oneFree = {{"1.1.3.3", LeftFiles::SomeFree}};
  const std::map<std::string, LeftFiles> allFree = {{"1.1.3.3", LeftFiles::SomeFree}, {"1.1.3.4", LeftFiles::SomeFree}};
  const std::map<std::string, LeftFiles> allHeld = {{"1.1.3.3", LeftFiles::AllHeld}, {"1.1.3.4", LeftFiles::AllHeld}};
  const std::map<std::string, LeftFiles> oneHeldOneFree = {{"1.1.3.3", LeftFiles::AllHeld},
                                                           {"1.1.3.4", LeftFiles::SomeFree}};
  const struct {
    const char* name;
    std::optional<int> resumes;
    bool updaterJustRan;
    std::vector<std::string> left;
    bool trusted;
    std::map<std::string, LeftFiles> files;  // what each version's folder still holds; None when absent
    ResumeVerdict verdict;
    std::vector<std::string> versions;
  } cases[] = {
      {"nothing staged", 0, false, {}, true, {}, ResumeVerdict::NothingLeft, {}},
      // A staging cut off before the hand-over: the record vouches for what it staged.
      {"staged, never handed over", std::nullopt, false, both, true, oneFree, ResumeVerdict::Resume, {"1.1.3.3"}},
      {"planted, never handed over", std::nullopt, false, both, false, oneFree, ResumeVerdict::NeverHandedOver, both},
      {"no trusted record", 0, false, both, false, oneFree, ResumeVerdict::RecordNotTrusted, both},
      {"a version the record does not name",
       0,
       false,
       planted,
       true,
       {{"9.9.9.9", LeftFiles::SomeFree}},
       ResumeVerdict::NotRecorded,
       planted},
      {"recorded, but only unrecorded files left", 0, false, both, true, {}, ResumeVerdict::NotRecorded, both},
      {"recorded and in place", 1, false, both, true, allFree, ResumeVerdict::Resume, both},
      {"only the vouched version is named",
       0,
       false,
       {"9.9.9.9", "1.1.3.4"},
       true,
       {{"9.9.9.9", LeftFiles::SomeFree}, {"1.1.3.4", LeftFiles::SomeFree}},
       ResumeVerdict::Resume,
       {"1.1.3.4"}},
      {"last resume", 2, false, both, true, oneFree, ResumeVerdict::Resume, {"1.1.3.3"}},
      {"limit reached", 3, false, both, true, oneFree, ResumeVerdict::LimitReached, {"1.1.3.3"}},
      // Starts while the files are held spend nothing: the file arrives at the first start after.
      {"every file left is held", 0, false, both, true, allHeld, ResumeVerdict::StillInUse, both},
      {"one version can go on", 0, false, both, true, oneHeldOneFree, ResumeVerdict::Resume, both},
      // Handing the leftovers straight back to the updater would loop.
      {"started by the updater", 0, true, both, true, allFree, ResumeVerdict::UpdaterJustRan, both},
      {"started by the updater, nothing left", 0, true, both, true, {}, ResumeVerdict::NotRecorded, both},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qol::ResumeFacts facts{c.resumes, c.updaterJustRan, 3};
    const qol::ResumePlan plan =
        qol::PlanResume(facts, c.left, c.trusted ? Trusted() : Untrusted(), [&](const std::string& version) {
          const auto found = c.files.find(version);
          return found == c.files.end() ? LeftFiles::None : found->second;
        });
    EXPECT_EQ(plan.verdict, c.verdict);
    EXPECT_EQ(plan.versions, c.versions);
  }
}

TEST(ResumeRule, JoinsVersionsForTheLog) {
  EXPECT_EQ(qol::JoinVersions({}), "");
  EXPECT_EQ(qol::JoinVersions({"1.1.3.3"}), "1.1.3.3");
  EXPECT_EQ(qol::JoinVersions({"1.1.3.3", "1.1.3.4"}), "1.1.3.3, 1.1.3.4");
}

}  // namespace
