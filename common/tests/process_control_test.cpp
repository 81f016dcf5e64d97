// Real kills under Wine: PID files, image paths, the launcher ending itself.
#include <windows.h>

#include <string>
#include <vector>

#include "common/process/process_control.h"
#include "machine_test.h"
#include "testing/support/processes.h"
#include "testing/support/wait.h"

namespace {

// The two player images sit in different folders and stand for the main and the sub player;
// kNotPlayerPath shares their folder under another file name, and the tests that start it expect
// it to keep running.
constexpr wchar_t kPlayerPath[] = L"C:\\Program Files (x86)\\Quelto Player\\MivoPlayer.exe";
constexpr wchar_t kSubPlayerPath[] = L"C:\\Program Files\\Quelto Player\\MivoPlayer.exe";
constexpr wchar_t kNotPlayerPath[] = L"C:\\Program Files\\Quelto Player\\helper.exe";
// How long ExpectKilledWith9 waits for a killed process to end, passed through qotest::WaitLimit.
constexpr DWORD kWaitMs = 10000;

// Drops one trailing empty text, if there is one, so the expected vectors list only real lines; an
// empty result stays empty.
std::vector<std::string> LogTextsOf(const std::string& bytes) {
  std::vector<std::string> texts = qotest::LogTexts(bytes);
  if (!texts.empty() && texts.back().empty()) texts.pop_back();
  return texts;
}

// Wine keeps an ended process openable for a moment after the last handle closes.
bool WaitUntilIdIsGone(DWORD processId) {
  // Gone means OpenProcess fails; the UniqueHandle closes any handle it did get at once, so the
  // polling itself never keeps the ended process openable.
  return qotest::WaitUntil(
      [processId] {
        return !qo::UniqueHandle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId)).Valid();
      },
      10000, 50);
}

class ProcessControl : public commontest::MachineTest {
 protected:
  static qotest::TestProcess StartAt(const std::wstring& path) {
    qotest::TestProcess process = qotest::StartSleeperAt(path);
    EXPECT_TRUE(process.Started()) << "start failed: " << process.StartError();
    return process;
  }
  static void WritePidFile(const char* path, const std::string& text) {
    ASSERT_TRUE(qotest::WriteWholeFile(std::string(path), text));
  }
  // The ASSERT returns only from this helper, so a timeout still lets the calling test run on and
  // report its own checks.
  static void ExpectKilledWith9(const qotest::TestProcess& process) {
    ASSERT_TRUE(process.WaitForExit(qotest::WaitLimit(kWaitMs)));
    EXPECT_EQ(process.ExitCode(), 9u);
  }
  // Running means not exited within 200 ms; a kill that took effect later than that would go
  // unseen.
  static void ExpectRunning(const qotest::TestProcess& process) { EXPECT_FALSE(process.WaitForExit(200)); }
  static std::string Id(const qotest::TestProcess& process) { return std::to_string(process.Id()); }
};

// Both players end with code 9, but the launcher logs only the main player's Try and Success
// lines; the sub player's kill leaves no line.
TEST_F(ProcessControl, LauncherKillsBothRecordedPlayers) {
  qotest::TestProcess main = StartAt(kPlayerPath);
  qotest::TestProcess sub = StartAt(kSubPlayerPath);
  WritePidFile(qo::kPlayerPidFile, Id(main) + "\r\n");
  WritePidFile(qo::kPlayerSubPidFile, Id(sub));

  KillRecordedProcesses("MivoPlayer.exe");

  ExpectKilledWith9(main);
  ExpectKilledWith9(sub);
  EXPECT_EQ(LogTextsOf(LogBytes("Launcher")),
            (std::vector<std::string>{" Kill Process(MivoPlayer.exe) (pid:" + Id(main) + ") ...Try",
                                      " Kill Process(MivoPlayer.exe:" + Id(main) + ") ...Success"}));
}

// Each pid text is logged as read, with "\r\r\n" line ends, and names no process; an empty pid
// file produces no log file at all, and the running player survives every case.
TEST_F(ProcessControl, PidTextsThatNameNoProcess) {
  qotest::TestProcess player = StartAt(kPlayerPath);
  struct Case {
    const char* bytes;
    const char* expectedLog;  // what the launcher logs for it
  } const cases[] = {
      {"0\r\n", "[2024-09-17 08:05:03]  Kill Process(MivoPlayer.exe) (pid:0) ...Try\r\r\n"},
      {"-5", "[2024-09-17 08:05:03]  Kill Process(MivoPlayer.exe) (pid:-5) ...Try\r\r\n"},
      {"player\r\n", "[2024-09-17 08:05:03]  Kill Process(MivoPlayer.exe) (pid:player) ...Try\r\r\n"},
      {"", "<no file>"},  // nothing read: no line at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Removing the log before each case makes each comparison cover one run only.
    ASSERT_TRUE(qotest::RemoveTree(qotest::Widen(LogPath("Launcher"))));
    WritePidFile(qo::kPlayerPidFile, c.bytes);
    WritePidFile(qo::kPlayerSubPidFile, c.bytes);
    KillRecordedProcesses("MivoPlayer.exe");
    EXPECT_EQ(LogBytes("Launcher"), c.expectedLog);
  }
  ExpectRunning(player);
}

TEST_F(ProcessControl, EndedProcessGetsTheTryLineOnly) {
  qotest::TestProcess player = StartAt(kPlayerPath);
  const std::string id = Id(player);
  ASSERT_TRUE(player.Kill(1));
  // Assigning an empty TestProcess drops the test's handle on the ended player; while that handle
  // stays open, WaitUntilIdIsGone could not succeed.
  player = qotest::TestProcess();
  ASSERT_TRUE(WaitUntilIdIsGone(static_cast<DWORD>(std::stoul(id))));
  WritePidFile(qo::kPlayerPidFile, id + "\r\n");
  KillRecordedProcesses("MivoPlayer.exe");
  EXPECT_EQ(LogTextsOf(LogBytes("Launcher")),
            (std::vector<std::string>{" Kill Process(MivoPlayer.exe) (pid:" + id + ") ...Try"}));
}

// The second image has the player's name in lower case, in another folder. Neither recorded id is
// killed, the launcher logs only the main id's Try line, and the updater writes no log.
TEST_F(ProcessControl, ForgedPidOfAnotherProgramLeavesItRunning) {
  qotest::TestProcess other = StartAt(kNotPlayerPath);
  qotest::TestProcess otherSub = StartAt(L"C:\\Program Files\\Quelto Player\\mivoplayer.exe");
  WritePidFile(qo::kPlayerPidFile, Id(other) + "\r\n");
  WritePidFile(qo::kPlayerSubPidFile, Id(otherSub) + "\r\n");

  KillRecordedProcesses("MivoPlayer.exe");
  qo::KillRecordedProcessesFor(qo::Program::Updater, "MivoPlayer.exe");

  ExpectRunning(other);
  ExpectRunning(otherSub);
  EXPECT_EQ(LogTextsOf(LogBytes("Launcher")),
            (std::vector<std::string>{" Kill Process(MivoPlayer.exe) (pid:" + Id(other) + ") ...Try"}));
  EXPECT_EQ(LogBytes("Updater"), "<no file>");
}

// With a name other than MivoPlayer.exe the recorded id is ignored and no log file is made.
TEST_F(ProcessControl, OtherNamesKillNothing) {
  qotest::TestProcess player = StartAt(kPlayerPath);
  WritePidFile(qo::kPlayerPidFile, Id(player));
  KillRecordedProcesses("notepad.exe");
  ExpectRunning(player);
  EXPECT_EQ(LogBytes("Launcher"), "<no file>");
}

// The updater ignores the name it is given, kills both recorded players, takes at least 1900 ms,
// and logs only the sub player's Success line.
TEST_F(ProcessControl, UpdaterLogsOnlyTheSecondKillAndPauses) {
  qotest::TestProcess main = StartAt(kPlayerPath);
  qotest::TestProcess sub = StartAt(kSubPlayerPath);
  WritePidFile(qo::kPlayerPidFile, Id(main) + "\r\n");
  WritePidFile(qo::kPlayerSubPidFile, Id(sub) + "\r\n");

  const ULONGLONG start = GetTickCount64();
  qo::KillRecordedProcessesFor(qo::Program::Updater, "ignored");
  const ULONGLONG elapsed = GetTickCount64() - start;

  ExpectKilledWith9(main);
  ExpectKilledWith9(sub);
  EXPECT_GE(elapsed, 1900u);
  EXPECT_EQ(LogBytes("Updater"),
            "[2024-09-17 08:05:03]  Kill Process(MivoPlayer.exe:" + Id(sub) + ") ...Success\r\r\n");
  EXPECT_EQ(LogBytes("Launcher"), "<no file>");
}

// An image path is killed when "MivoPlayer.exe" appears in it with this exact case, even as part
// of a folder name; the lower-case copy keeps running.
TEST_F(ProcessControl, LauncherKillsEveryImagePathNamingThePlayer) {
  qotest::TestProcess player = StartAt(kPlayerPath);
  qotest::TestProcess inFolderName = StartAt(L"C:\\Program Files\\Quelto Player\\MivoPlayer.exe.old\\runner.exe");
  qotest::TestProcess otherCase = StartAt(L"C:\\Program Files\\Quelto Player\\mivoplayer.exe");

  KillPlayerProcesses();

  ExpectKilledWith9(player);
  ExpectKilledWith9(inFolderName);
  ExpectRunning(otherCase);
  // Two kills make four lines, so each kill logs its Terminated text twice.
  const std::vector<std::string> twoKills(4, "Process(MivoPlayer.exe) Terminated");
  EXPECT_EQ(LogTextsOf(LogBytes("Launcher")), twoKills);
}

TEST_F(ProcessControl, UpdaterLogsEveryPathAndOneLinePerKill) {
  qotest::TestProcess player = StartAt(kPlayerPath);
  qotest::TestProcess other = StartAt(kNotPlayerPath);

  qo::KillPlayerProcessesFor(qo::Program::Updater);

  ExpectKilledWith9(player);
  ExpectRunning(other);
  const std::vector<std::string> texts = LogTextsOf(LogBytes("Updater"));
  // Index of the first line equal to text, or -1 when no line matches.
  const auto at = [&texts](const std::string& text) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (texts[i] == text) return static_cast<int>(i);
    }
    return -1;
  };
  // The updater logs every image path it examines, the helper's included, and puts a single
  // Terminated line right after the player's path.
  const int playerLine = at("Process(C:\\Program Files (x86)\\Quelto Player\\MivoPlayer.exe) ...");
  ASSERT_GE(playerLine, 0);
  EXPECT_EQ(at("Process(MivoPlayer.exe) Terminated"), playerLine + 1);
  EXPECT_GE(at("Process(C:\\Program Files\\Quelto Player\\helper.exe) ..."), 0);
  int terminated = 0;
  for (const std::string& text : texts)
    terminated += text == "Process(MivoPlayer.exe) Terminated";
  EXPECT_EQ(terminated, 1);
}

// The probe runs the launcher's self-ending path: it must exit with code 9 after writing its own
// id, with no line break, to the launcher's pid file.
TEST_F(ProcessControl, LauncherEndsItselfWithCode9AndRecordsItsId) {
  qotest::TestProcess probe = qotest::TestProcess::Start(qotest::ProgramFolder() + L"\\common_kill_probe.exe");
  ASSERT_TRUE(probe.Started());
  ExpectKilledWith9(probe);
  EXPECT_EQ(qotest::ReadWholeFile(std::string(qo::kLauncherPidFile)), Id(probe));
}

}  // namespace
