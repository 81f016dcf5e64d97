// Recording a staging area by hand (stagerecord) vouches only for what the updater itself would
// act on: a junction in a staged tree, or on the way to one, stops the record.
#include "common/staging/staged_tree_record.h"
#include "common/staging/staging_record_store.h"
#include "updater_fixture.h"

namespace qoutest {
namespace {

using RecordByHandTest = UpdaterMachineTest;

const std::wstring kProgramTree = L"Program Files\\Quelto Player\\";

TEST_F(RecordByHandTest, AJunctionInOrOnTheWayToAStagedTreeStopsTheRecord) {
  const struct {
    const char* name;
    std::wstring link;         // below C:\Windows\Temp
    std::wstring secretBelow;  // where the secret lies below the link's target
  } cases[] = {
      {"inside the program tree", L"1.1.3.3\\" + kProgramTree + L"linked", L"secret.dll"},
      {"the staged data folder", L"1.1.3.3\\ProgramData", L"Quelto Player\\secret.dll"},
      {"the version folder", L"1.1.3.3", L"Program Files\\Quelto Player\\secret.dll"},
  };
  const std::wstring outside = L"C:\\qo_outside";
  RemoveAfterTest(outside);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qotest::ResetMachineState());
    ASSERT_TRUE(qotest::RemoveTree(outside));
    PutFile(outside + L"\\" + c.secretBelow, "secret");
    if (c.link != L"1.1.3.3") StageFile(L"1.1.3.3", kProgramTree + L"plain.dll", "plain");
    const std::wstring link = kTemp + L"\\" + c.link;
    ASSERT_TRUE(qotest::CreateFolders(link.substr(0, link.find_last_of(L'\\'))));
    const UnixFolderLink made(link, outside);
    ASSERT_TRUE(made.Made());

    const qo::StagedTreeRecord result = qo::RecordStagedTree({"1.1.3.3"});

    EXPECT_FALSE(result.stored);
    EXPECT_NE(result.problem.find("refused " + qotest::Narrow(link) + ": a reparse point"), std::string::npos)
        << result.problem;
    EXPECT_FALSE(qo::LoadStagingRecord().IsTrusted()) << "nothing stored";
  }
}

}  // namespace
}  // namespace qoutest
