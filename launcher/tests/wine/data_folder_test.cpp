// What a stranger prepared in the data folder before the launcher ran: nothing elevated writes
// through it or loads from it; what is in the way is moved aside before the player starts.
#include <algorithm>
#include <string>
#include <vector>

#include "launcher_fixture.h"

namespace qol::test {
namespace {

class DataFolderGuard : public LauncherTest {
 protected:
  void TearDown() override {
    LauncherTest::TearDown();
    // Moved-aside links: removed as links, never entered.
    for (const std::wstring& folder : {std::wstring(L"C:\\ProgramData"), std::wstring(qotest::kDataFolder),
                                       std::wstring(qotest::kDataFolder) + L"\\runtime"})
      for (const std::wstring& name : NamesWith(folder, L"_aside_"))
        qotest::RemoveUnixLink(folder + L"\\" + name);
    qotest::RemoveTree(m_target);
  }

  static std::vector<std::wstring> NamesWith(const std::wstring& folder, const std::wstring& part) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    const qo::UniqueFindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (!search.Valid()) return names;
    do {
      const std::wstring name = entry.cFileName;
      if (name != L"." && name != L".." && name.find(part) != std::wstring::npos) names.push_back(name);
    } while (FindNextFileW(search.Get(), &entry));
    return names;
  }

  static bool IsPlainFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  }

  std::wstring m_target;
};

// Wine opens a link's target even when asked for the link itself, so it cannot show a link moved
// aside (the decision is tested natively): there the launcher refuses the folder, starts no
// player, and nothing is written where the link leads.
TEST_F(DataFolderGuard, ALinkThatCannotBeMovedAsideStartsNoPlayerAndNothingIsWrittenThrough) {
  for (const wchar_t* link : {L"Quelto Player", L"Quelto Player\\Logs", L"Quelto Player\\runtime\\plugins"}) {
    SCOPED_TRACE(qotest::Narrow(link));
    ASSERT_TRUE(qotest::ResetMachineState());
    SetInstalledVersion(L"1.0.0.0");
    const std::wstring path = std::wstring(L"C:\\ProgramData\\") + link;
    m_target = qotest::MakeScratchFolder(L"stranger_target");
    ASSERT_TRUE(qotest::CreateFolders(path.substr(0, path.find_last_of(L'\\'))));
    {
      // The link goes before its target: Wine cannot remove a link whose target is gone.
      qotest::UnixFolderLink stranger(path, m_target);
      ASSERT_TRUE(stranger.Made());
      LauncherRun run = LauncherRun::WithPlayer(L"data_link", kQuickPlayer);
      ASSERT_TRUE(run.WaitForExitCode(20000).has_value());
      EXPECT_FALSE(run.PlayerSaw("started"));
      EXPECT_TRUE(NamesWith(m_target, L"").empty()) << "something was written where the link led";
      EXPECT_TRUE(qotest::Listed(path)) << "the link itself stays";
    }
    TearDown();
  }
}

// What Wine can show: a file in the way of the data folder or of one of its folders is moved
// aside whole, the folder is made anew, and the launcher logs it once the log is safe.
TEST_F(DataFolderGuard, AFileInTheWayIsMovedAsideBeforeThePlayerStarts) {
  const struct {
    const wchar_t* name;
    const char* logged;
  } cases[] = {
      {L"C:\\ProgramData\\Quelto Player",
       "[Data folder] C:\\ProgramData\\Quelto Player: not a folder, moved aside to C:\\ProgramData\\Quelto "
       "Player_aside_"},
      {L"C:\\ProgramData\\Quelto Player\\Logs",
       "[Data folder] C:\\ProgramData\\Quelto Player\\Logs: not a folder, moved aside to "
       "C:\\ProgramData\\Quelto Player\\Logs_aside_"},
      {L"C:\\ProgramData\\Quelto Player\\lib",
       "[Data folder] C:\\ProgramData\\Quelto Player\\lib: not a folder, moved aside to "
       "C:\\ProgramData\\Quelto Player\\lib_aside_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qotest::Narrow(c.name));
    ASSERT_TRUE(qotest::ResetMachineState());
    SetInstalledVersion(L"1.0.0.0");
    ASSERT_TRUE(qotest::WriteWholeFile(std::wstring(c.name), "planted"));

    LauncherRun run = LauncherRun::WithPlayer(L"data_file", kQuickPlayer);
    ASSERT_EQ(run.WaitForExitCode(20000), 9u);
    EXPECT_TRUE(run.PlayerSaw("started"));
    const std::vector<std::string> log = LauncherLog();
    const auto moved =
        std::find_if(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(c.logged, 0) == 0; });
    ASSERT_NE(moved, log.end()) << qotest::ReadTodayLog("Launcher").value_or("");
    EXPECT_EQ(ReadText(moved->substr(moved->find(" moved aside to ") + 16)), "planted") << "moved whole";
    for (const wchar_t* sub : {L"", L"\\Logs", L"\\runtime", L"\\lib"})
      EXPECT_TRUE(IsPlainFolder(std::wstring(qotest::kDataFolder) + sub)) << qotest::Narrow(sub);
  }
}

}  // namespace
}  // namespace qol::test
