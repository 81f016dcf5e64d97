#include <cstddef>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "common/files/sha256.h"
#include "common/staging/staging_record_store.h"
#include "launcher_fixture.h"

namespace qol::test {
namespace {

using msgbox::Button;

constexpr char kUpdaterLog[] = "C:\\Windows\\Temp\\Patchrun.exe.log";

class UpdatePath : public LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    DeleteFileA(kUpdaterLog);
    // The installed updater: a recorder that notes its start beside itself.
    ASSERT_TRUE(
        qotest::CopyFileTo(BinPath(L"qo_recorder.exe"), std::wstring(qotest::kProgramFolderX86) + L"\\Patchrun.exe"));
  }
  // The recorder notes its start when it runs, which may be after the launcher has ended: wait
  // for its whole line.
  static std::string UpdaterNote() {
    std::string note;
    qotest::WaitUntil(
        [&note] {
          note = ReadText(kUpdaterLog);
          return !note.empty() && note.back() == '\n';
        },
        2000);
    return note;
  }
  static bool UpdaterStarted() { return !UpdaterNote().empty(); }
};

TEST_F(UpdatePath, HandOverKillsCopiesKillsStartsAndEndsWith9) {
  LauncherRun run = LauncherRun::WithPlayer(L"handover", "answer.update=required\nanswer.doupdate=done\n");
  ASSERT_TRUE(PressBox(Button::Yes).has_value());
  ASSERT_EQ(run.WaitForExitCode(20000), 9u);
  EXPECT_TRUE(run.PlayerSaw("recv doupdate"));
  EXPECT_TRUE(UpdaterStarted());
  EXPECT_EQ(UpdaterNote(), "C:\\Windows\\Temp\\Patchrun.exe\n") << "started without arguments";
  EXPECT_TRUE(qotest::ProcessIdsWithImagePath(L"MivoPlayer.exe").empty()) << "player left running";

  const auto log = LauncherLog();
  const int rx = LogIndex(log, "[RX] done");
  const int copy = LogIndex(log, "Try Copy Patchrun.exe to C:\\Windows\\Temp ");
  const int copied = LogIndex(log, " - Copy success ");
  const int started = LogIndex(log, "Create Process Success ... ");
  ASSERT_GE(rx, 0);
  EXPECT_LT(rx, copy);
  EXPECT_LT(copy, copied);
  EXPECT_LT(copied, started);
  // the player is killed by its PID file before the copy
  bool killedBeforeCopy = false;
  for (int i = rx; i < copy; ++i)
    killedBeforeCopy = killedBeforeCopy || log[i].find("...Success") != std::string::npos;
  EXPECT_TRUE(killedBeforeCopy);
  // and killed again between the copy and the start: its PID file is read once more (the player
  // is gone by then, so no success line)
  int killedAgain = 0;
  for (int i = copied; i < started; ++i)
    killedAgain += log[i].find(" Kill Process(MivoPlayer.exe) (pid:") != std::string::npos &&
                   log[i].find("...Try") != std::string::npos;
  EXPECT_EQ(killedAgain, 1);
  EXPECT_EQ(ReadText("C:\\Windows\\Temp\\qol_pid.txt"), std::to_string(run.Process().Id()));
}

// What lies in C:\Windows\Temp as Patchrun.exe when the launcher hands over: the installed
// updater with bytes added at its end (still the same program, another file), a copy the update
// client placed (signed as ours, other bytes), or the installed one as it is.
struct PresentCopy {
  const char* name;
  const char* addedBytes;  // nullptr: the installed updater as it is
  bool recorded;           // recorded as the update client records the copy it placed
  bool replaced;           // expected: the installed updater replaces it before the start
};

void PrintTo(const PresentCopy& c, std::ostream* os) {
  *os << c.name;
}

class KnownUpdater : public UpdatePath, public ::testing::WithParamInterface<PresentCopy> {};

TEST_P(KnownUpdater, HandOverStartsOnlyAKnownUpdater) {
  const PresentCopy& c = GetParam();
  const auto installed = qotest::ReadWholeFile(std::wstring(qotest::kProgramFolderX86) + L"\\Patchrun.exe");
  ASSERT_TRUE(installed.has_value());
  // What the update client places is a release of ours: other bytes, signed by the same publisher
  // (bytes added after a signature would leave the copy unsigned).
  const std::string present =
      c.recorded ? qotest::ReadWholeFile(BinPath(L"publisher_fixtures\\qo_recorder_resigned.exe")).value_or("")
                 : *installed + (c.addedBytes ? c.addedBytes : "");
  ASSERT_FALSE(present.empty());
  const std::wstring copy = L"C:\\Windows\\Temp\\Patchrun.exe";
  ASSERT_TRUE(qotest::WriteWholeFile(copy, present));
  if (c.recorded) {
    // As the update client records the copy it placed (stagerecord takes only the installed one).
    qo::StagingRecord record;
    record.SetUpdater(qo::Sha256Of(present));
    DWORD error = 0;
    ASSERT_TRUE(qo::StoreStagingRecord(record, error)) << error;
  }

  LauncherRun run = LauncherRun::WithPlayer(L"known_updater", "answer.update=required\nanswer.doupdate=done\n");
  ASSERT_TRUE(PressBox(Button::Yes).has_value());
  ASSERT_EQ(run.WaitForExitCode(20000), 9u);
  EXPECT_TRUE(UpdaterStarted());
  EXPECT_EQ(qotest::ReadWholeFile(copy), c.replaced ? *installed : present);

  // Neighbouring lines of the hand-over: the link's worker writes between them at any moment.
  const auto log = WithoutWorkerLines(LauncherLog());
  const std::vector<std::string> afterTry =
      c.replaced ? std::vector<std::string>{" - Unknown file, replaced by the installed updater", " - Copy success "}
                 : std::vector<std::string>{" - Already file is exist!!"};
  const int copying = LogIndex(log, "Try Copy Patchrun.exe to C:\\Windows\\Temp ");
  ASSERT_GE(copying, 0);
  const auto next = log.begin() + copying + 1;
  ASSERT_GE(log.end() - next, static_cast<std::ptrdiff_t>(afterTry.size()));
  EXPECT_EQ(std::vector<std::string>(next, next + static_cast<std::ptrdiff_t>(afterTry.size())), afterTry);
  EXPECT_GT(LogIndex(log, "Create Process Success ... "), copying + static_cast<int>(afterTry.size()));
}

const PresentCopy kPresentCopies[] = {
    {"planted", "planted by a user", false, true},
    {"recorded", nullptr, true, false},
    {"installed", nullptr, false, false},
};

INSTANTIATE_TEST_SUITE_P(Copies, KnownUpdater, ::testing::ValuesIn(kPresentCopies),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A copy that the staging record vouches for, but that our publisher did not sign: whoever serves
// the packages writes the record too. Such a copy is never started; the installed updater (a
// recorder signed as the build signs) replaces it and runs.
struct SignedCopy {
  const char* name;
  const wchar_t* program;  // in the build's bin folder
  bool oneByteChanged;     // a byte inside the signed image changed after signing
  const char* refusedAs;   // nullptr: ours, started as it is
};

void PrintTo(const SignedCopy& c, std::ostream* os) {
  *os << c.name;
}

class PublisherOfTheCopy : public UpdatePath, public ::testing::WithParamInterface<SignedCopy> {};

TEST_P(PublisherOfTheCopy, OnlyOurPublishersCopyIsStarted) {
  const SignedCopy& c = GetParam();
  const auto installed = qotest::ReadWholeFile(std::wstring(qotest::kProgramFolderX86) + L"\\Patchrun.exe");
  auto present = qotest::ReadWholeFile(BinPath(c.program));
  ASSERT_TRUE(installed.has_value());
  ASSERT_TRUE(present.has_value());
  if (c.oneByteChanged) (*present)[present->size() / 2] ^= 0x01;
  ASSERT_NE(*present, *installed);
  const std::wstring copy = L"C:\\Windows\\Temp\\Patchrun.exe";
  ASSERT_TRUE(qotest::WriteWholeFile(copy, *present));
  qo::StagingRecord record;
  record.SetUpdater(qo::Sha256Of(*present));
  DWORD error = 0;
  ASSERT_TRUE(qo::StoreStagingRecord(record, error)) << error;

  LauncherRun run = LauncherRun::WithPlayer(L"signed_copy", "answer.update=required\nanswer.doupdate=done\n");
  ASSERT_TRUE(PressBox(Button::Yes).has_value());
  ASSERT_EQ(run.WaitForExitCode(20000), 9u);
  EXPECT_EQ(UpdaterNote(), "C:\\Windows\\Temp\\Patchrun.exe\n") << "started once";
  EXPECT_EQ(qotest::ReadWholeFile(copy), c.refusedAs ? *installed : *present);

  // Neighbouring lines of the hand-over: the link's worker writes between them at any moment.
  const auto log = WithoutWorkerLines(LauncherLog());
  const int copying = LogIndex(log, "Try Copy Patchrun.exe to C:\\Windows\\Temp ");
  const int started = LogIndex(log, "Create Process Success ... ");
  ASSERT_GE(copying, 0);
  EXPECT_GT(started, copying);
  EXPECT_LT(LogIndex(log, "Publisher check off"), 0) << "the launcher is signed";
  if (!c.refusedAs) {
    EXPECT_EQ(log[copying + 1], " - Already file is exist!!");
    return;
  }
  ASSERT_LT(copying + 2, static_cast<int>(log.size()));
  EXPECT_EQ(log[copying + 1].rfind(std::string(" - Not our publisher's updater (") + c.refusedAs + ", code 0x", 0), 0u)
      << log[copying + 1];
  EXPECT_NE(log[copying + 1].find("), replaced by the installed updater"), std::string::npos) << log[copying + 1];
  EXPECT_EQ(log[copying + 2], " - Copy success ");
}

const SignedCopy kSignedCopies[] = {
    {"ours", L"publisher_fixtures\\qo_recorder_resigned.exe", false, nullptr},
    {"one_byte_changed", L"publisher_fixtures\\qo_recorder_resigned.exe", true, "signature broken"},
    {"unsigned", L"publisher_fixtures\\qo_recorder_unsigned.exe", false, "not signed"},
    {"other_publisher", L"publisher_fixtures\\qo_recorder_other.exe", false, "other signer"},
};

INSTANTIATE_TEST_SUITE_P(Copies, PublisherOfTheCopy, ::testing::ValuesIn(kSignedCopies),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A failed staging tells the user and goes to the player, never to the updater.
struct FailedStaging {
  const char* name;
  const wchar_t* label;
  const char* scenario;
  const char* loggedLine;  // the answer's "[RX]" line, when there was an answer
};

const FailedStaging kFailedStagings[] = {
    {"AnsweredFail", L"doupdate_fail", "answer.update=required\nanswer.doupdate=fail\n", "[RX] fail"},
};

class FailedStagingPath : public UpdatePath, public ::testing::WithParamInterface<FailedStaging> {};

TEST_P(FailedStagingPath, TellsTheUserAndGoesToThePlayer) {
  LauncherRun run = LauncherRun::WithPlayer(GetParam().label, GetParam().scenario);
  ASSERT_TRUE(PressBox(Button::Yes).has_value());
  const auto text = PressBox(Button::Ok);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, L"Temporary update failed. \r\nStart Play!!");
  ASSERT_EQ(run.WaitForExitCode(20000), 9u);
  EXPECT_FALSE(UpdaterStarted());
  EXPECT_LT(LogIndex(LauncherLog(), "Try Copy Patchrun.exe"), 0);
  if (GetParam().loggedLine) {
    EXPECT_TRUE(LogHas(LauncherLog(), GetParam().loggedLine));
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, FailedStagingPath, ::testing::ValuesIn(kFailedStagings),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A folder someone made under the updater copy's name, or under the name its copy is written to
// first, is moved aside or avoided, never obeyed: the updater still starts.
TEST_F(UpdatePath, AFolderUnderTheUpdaterCopysNamesDoesNotStopTheHandOver) {
  const struct {
    const wchar_t* name;
    bool movedAside;  // the copy's own name: the folder is moved aside whole, unentered
  } cases[] = {
      {L"C:\\Windows\\Temp\\Patchrun.exe", true},
      {L"C:\\Windows\\Temp\\Patchrun.exe.new", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qotest::Narrow(c.name));
    qotest::EndProductProcesses();
    ASSERT_TRUE(qotest::ResetStagingArea());
    DeleteFileA(kUpdaterLog);
    DeleteFileA(qotest::TodayLogPath("Launcher").c_str());
    ASSERT_TRUE(qotest::WriteWholeFile(std::wstring(c.name) + L"\\inside.txt", "planted"));
    LauncherRun run = LauncherRun::WithPlayer(L"copy_folder", "answer.update=required\nanswer.doupdate=done\n");
    ASSERT_TRUE(PressBox(Button::Yes).has_value());
    ASSERT_EQ(run.WaitForExitCode(20000), 9u);
    EXPECT_TRUE(UpdaterStarted());
    const auto log = LauncherLog();
    EXPECT_TRUE(LogHas(log, " - Copy success ")) << qotest::ReadTodayLog("Launcher").value_or("");
    const int moved = LogIndex(log, " - Folder in the way, moved aside: C:\\Windows\\Temp\\Patchrun.exe_aside_");
    if (!c.movedAside) {
      EXPECT_LT(moved, 0);
      EXPECT_EQ(ReadText(qotest::Narrow(c.name) + "\\inside.txt"), "planted") << "left as it was";
      continue;
    }
    ASSERT_GE(moved, 0);
    EXPECT_LT(moved, LogIndex(log, " - Copy success "));
    std::string aside = log[static_cast<size_t>(moved)].substr(log[static_cast<size_t>(moved)].find("C:\\"));
    aside.erase(aside.find_last_not_of("\r\n") + 1);
    EXPECT_EQ(ReadText(aside + "\\inside.txt"), "planted") << "moved whole, unentered";
  }
}

// The link broke while the player staged: whatever the staging record vouches for is handed over.
TEST_F(UpdatePath, LinkClosedWhileStagingHandsOver) {
  LauncherRun run = LauncherRun::WithPlayer(L"doupdate_empty", "answer.update=required\nclose.doupdate=1\n");
  ASSERT_TRUE(PressBox(Button::Yes).has_value());
  ASSERT_EQ(run.WaitForExitCode(20000), 9u);
  EXPECT_TRUE(NoBoxWithin(500));
  EXPECT_TRUE(UpdaterStarted());
}

TEST_F(UpdatePath, CloseWhileWaitingForDoUpdateIsNoHandOver) {
  LauncherRun run = LauncherRun::WithPlayer(L"doupdate_close", "answer.update=required\ndelay.doupdate=8000\n");
  HWND splash = run.WaitForSplash();
  ASSERT_NE(splash, nullptr);
  ASSERT_TRUE(PressBox(Button::Yes).has_value());
  ASSERT_TRUE(WaitForLogLine("[TX] doupdate", 5000));
  PostMessageW(splash, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(630, 25));
  const auto code = run.WaitForExitCode(15000);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0u) << "a clean end of the dialog, not exit code 9 nor a crash";
  EXPECT_TRUE(NoBoxWithin(500));
  EXPECT_FALSE(UpdaterStarted());
  EXPECT_LT(LogIndex(LauncherLog(), "Try Copy Patchrun.exe"), 0);
  EXPECT_TRUE(qotest::ProcessIdsWithImagePath(L"MivoPlayer.exe").empty()) << "closing ends the player";
}

TEST_F(UpdatePath, ProgressFollowsTheStagedVersions) {
  // Three versions announced, one staged at once, the answer after eleven passes.
  LauncherRun run = LauncherRun::WithPlayer(L"progress",
                                            "answer.update=required\nanswer.doupdate=done\ndelay.doupdate=11500\n"
                                            "stage.count=3\nstage.folders=1.1.3.3\n");
  ASSERT_TRUE(PressBox(Button::Yes).has_value());
  ASSERT_EQ(run.WaitForExitCode(30000), 9u);
  const auto log = LauncherLog();
  EXPECT_LT(LogIndex(log, "[TX] doupdate"), LogIndex(log, "Socket monitoring stopped by updating of package"));
  const int line = LogIndex(log, "downloaded(");
  ASSERT_GE(line, 0);
  // tenth pass: 3313 + 9 * 13 when the folder was there at the first pass, one step less if not
  EXPECT_TRUE(std::regex_match(log[line], std::regex(R"(downloaded\(1 / 3\) percentage : \((3430|3417)/10000\))")))
      << log[line];
}

TEST_F(UpdatePath, LeftoverVersionFoldersAreMovedAsideBeforeDoUpdate) {
  ASSERT_TRUE(qotest::CreateFolders(L"C:\\Windows\\Temp\\1.1.3.3"));
  LauncherRun run = LauncherRun::WithPlayer(L"backup", "answer.update=required\nanswer.doupdate=fail\n");
  ASSERT_TRUE(PressBox(Button::Yes).has_value());
  ASSERT_TRUE(PressBox(Button::Ok).has_value());
  ASSERT_EQ(run.WaitForExitCode(20000), 9u);
  EXPECT_TRUE(qotest::IsFolder(L"C:\\Windows\\Temp\\1.1.3.3_backup"));
  EXPECT_FALSE(qotest::PathExists(std::wstring(L"C:\\Windows\\Temp\\1.1.3.3")));
  const auto log = LauncherLog();
  EXPECT_LT(LogIndex(log, "[Garbage] dir(C:\\Windows\\Temp\\1.1.3.3_backup) is replaced"),
            LogIndex(log, "[TX] doupdate"));
  EXPECT_GE(LogIndex(log, "[Garbage] dir(C:\\Windows\\Temp\\1.1.3.3_backup) is replaced"), 0);
}

}  // namespace
}  // namespace qol::test
