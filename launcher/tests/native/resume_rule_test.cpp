// Which leftovers the launcher resumes: only an update it handed over, named by a trusted
// staging record whose recorded files are still there.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/sha256.h"
#include "resume_rule.h"

namespace {

using qol::ResumeVerdict;

constexpr char kRecordText[] =
    "Quelto Player staging record 1\r\n"
    "version 1.1.3.3\r\n"
    "file 1.1.3.3 "
    "0000000000000000000000000000000000000000000000000000000000000000"
    " ProgramData\\Quelto Player\\b.bin\r\n"
    "version 1.1.3.4\r\n"
    "file 1.1.3.4 "
    "1111111111111111111111111111111111111111111111111111111111111111"
    " Program Files\\Quelto Player\\app.exe\r\n";

qo::LoadedStagingRecord Trusted() {
  const std::string text = kRecordText;
  qo::LoadedStagingRecord loaded = qo::TrustStagingRecord(text, qo::DigestHex(qo::Sha256Of(text)));
  EXPECT_TRUE(loaded.IsTrusted());
  return loaded;
}

qo::LoadedStagingRecord Untrusted() {
  return qo::TrustStagingRecord(std::string_view(kRecordText), std::string_view("00"));
}

TEST(ResumeRule, OnlyAHandedOverUpdateThatTheRecordVouchesForResumes) {
  const std::vector<std::string> both = {"1.1.3.3", "1.1.3.4"};
  const std::vector<std::string> planted = {"9.9.9.9"};
  const struct {
    const char* name;
    std::optional<int> resumes;
    std::vector<std::string> left;
    bool trusted;
    std::set<std::string> holding;  // versions whose folders still hold a recorded file
    ResumeVerdict verdict;
    std::vector<std::string> versions;
  } cases[] = {
      {"nothing staged", 0, {}, true, {}, ResumeVerdict::NothingLeft, {}},
      {"download never handed over", std::nullopt, both, true, {"1.1.3.3"}, ResumeVerdict::NeverHandedOver, both},
      {"no trusted record", 0, both, false, {"1.1.3.3"}, ResumeVerdict::RecordNotTrusted, both},
      {"a version the record does not name", 0, planted, true, {"9.9.9.9"}, ResumeVerdict::NotRecorded, planted},
      {"recorded, but only unrecorded files left", 0, both, true, {}, ResumeVerdict::NotRecorded, both},
      {"recorded and in place", 1, both, true, {"1.1.3.3", "1.1.3.4"}, ResumeVerdict::Resume, both},
      {"only the vouched version is named",
       0,
       {"9.9.9.9", "1.1.3.4"},
       true,
       {"9.9.9.9", "1.1.3.4"},
       ResumeVerdict::Resume,
       {"1.1.3.4"}},
      {"last resume", 2, both, true, {"1.1.3.3"}, ResumeVerdict::Resume, {"1.1.3.3"}},
      {"limit reached", 3, both, true, {"1.1.3.3"}, ResumeVerdict::LimitReached, {"1.1.3.3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qol::ResumePlan plan = qol::PlanResume(
        c.resumes, c.left, c.trusted ? Trusted() : Untrusted(),
        [&](const std::string& version) { return c.holding.count(version) > 0; }, 3);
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
