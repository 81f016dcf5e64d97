/*
 * Tests of how the launcher starts: its single instance, its data folders and log banner, its PID
 * file, what it does with leftover or unkillable player processes, which player binary it runs,
 * and how the splash reacts to keys, the system menu and Alt+F4. Each test has the LauncherTest
 * fixture build a player folder, starts the launcher with a scenario text that steers the test
 * player, then checks exit codes, message-box text, launcher log lines and the player's recorded
 * events. A full run is expected to end with code 9. Tests that leave processes running end them
 * with Kill.
 */
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <string>
#include <thread>

#include "launcher_fixture.h"

namespace qol::test {
namespace {

using msgbox::Button;

class Startup : public LauncherTest {};

// The first launcher keeps its splash up. The second, started from the same folder, must exit with
// 0 without a splash and without adding its own banner or PID line to the log.
TEST_F(Startup, SecondInstanceEndsWithoutWindowOrLogLine) {
  LauncherRun first = LauncherRun::WithPlayer(L"second_instance", "listen=0\nplayer_window_delay_ms=-1\n");
  ASSERT_NE(first.WaitForSplash(), nullptr);
  const auto before = LauncherLog();

  LauncherRun second = LauncherRun::Start(first.Folder());
  ASSERT_EQ(second.WaitForExitCode(10000), 0u);
  EXPECT_EQ(second.WaitForSplash(0), nullptr);
  // The second launcher has ended: whatever it logged is in the file.
  const auto after = LauncherLog();
  // A count of exactly 1 means only the first launcher wrote its banner and PID line.
  EXPECT_EQ(LogCount(after, "========== Start QueltoLauncher"), 1);
  EXPECT_EQ(LogCount(after, " Write My PID("), 1);
  EXPECT_TRUE(first.Process().Kill());
}

TEST_F(Startup, DataFoldersBannerAndOwnPid) {
  SetInstalledVersion(L"1.2.3.4");
  LauncherRun run = LauncherRun::WithPlayer(L"banner", kQuickPlayer);
  ASSERT_EQ(run.WaitForExitCode(20000), 9u);

  // The empty suffix checks the data folder itself; the others check its subfolders.
  for (const wchar_t* sub : {L"", L"\\Logs", L"\\runtime", L"\\album", L"\\music", L"\\event", L"\\temp", L"\\lib"})
    EXPECT_TRUE(qotest::IsFolder(std::wstring(qotest::kDataFolder) + sub)) << qotest::Narrow(sub);
  const auto log = LauncherLog();
  // The first two lines are the start banner and the version banner, so two lines must exist
  // before they are indexed.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "========== Start QueltoLauncher ===============");
  EXPECT_EQ(log[1], "========== 1.2.3.4 ===============");
  EXPECT_TRUE(LogHas(log, "Successfully queried DisplayVersion: 1.2.3.4"));
  const std::string pid = std::to_string(run.Process().Id());
  EXPECT_TRUE(LogHas(log, " Write My PID(" + pid + ") ..."));
  // written at start and again by the end of the run
  EXPECT_EQ(ReadText("C:\\Windows\\Temp\\qol_pid.txt"), pid);
  EXPECT_TRUE(run.PlayerSaw("started"));
}

TEST_F(Startup, NoVersionRecordedShowsDefaults) {
  ForgetInstalledVersion();
  LauncherRun run = LauncherRun::WithPlayer(L"no_version", kQuickPlayer);
  ASSERT_EQ(run.WaitForExitCode(20000), 9u);
  const auto log = LauncherLog();
  ASSERT_GE(log.size(), 2u);
  // With no version recorded, the banner falls back to 0.0.0.0.
  EXPECT_EQ(log[1], "========== 0.0.0.0 ===============");
  // the failure line has no line end: the PID line continues on it
  const std::string pid = std::to_string(run.Process().Id());
  bool continued = false;
  for (const auto& line : log)
    continued = continued || (line.rfind("Unable to open registry key (Error Code: 2)[", 0) == 0 &&
                              line.find("]  Write My PID(" + pid + ") ...") != std::string::npos);
  EXPECT_TRUE(continued) << ReadText(qotest::TodayLogPath("Launcher"));
}

TEST_F(Startup, LeftoverPlayerIsKilledBeforeTheChecks) {
  // A player from an earlier run, with its PID files and its windows up.
  const std::wstring old = MakePlayerFolder(L"leftover_old", std::string("listen=0\n"));
  qotest::TestProcess leftover = qotest::TestProcess::Start(old + L"\\MivoPlayer.exe");
  ASSERT_TRUE(leftover.Started());
  // Waits for the old player's Qt window, so the kill meets a player whose windows are up.
  ASSERT_NE(qotest::WaitForTopLevelWindow(L"Qt643QWindowIcon", L"Quelto Player", 10000), nullptr);
  const DWORD oldPid = leftover.Id();

  LauncherRun run = LauncherRun::WithPlayer(L"leftover_new", kQuickPlayer);
  // The launcher must end the old player by itself, and the old player's exit code must be 9.
  ASSERT_TRUE(leftover.WaitForExit(qotest::WaitLimit(10000)));
  EXPECT_EQ(leftover.ExitCode(), 9u);
  // No message box may appear within 1.5 seconds.
  EXPECT_TRUE(NoBoxWithin(1500)) << "an 'already running' message appeared";
  ASSERT_EQ(run.WaitForExitCode(20000), 9u);
  const auto log = LauncherLog();
  // The Try and Success lines with the old PID show that this process was the one killed.
  EXPECT_TRUE(LogHas(log, " Kill Process(MivoPlayer.exe) (pid:" + std::to_string(oldPid) + ") ...Try"));
  EXPECT_TRUE(LogHas(log, " Kill Process(MivoPlayer.exe:" + std::to_string(oldPid) + ") ...Success"));
  EXPECT_FALSE(LogHas(log, "MivoPlayer.exe is alive!! "));
  EXPECT_TRUE(run.PlayerSaw("started"));
}

// A window of the player's class that the kill cannot reach (another program shows it).
class PlayerWindowOpen : public LauncherTest, public ::testing::WithParamInterface<const wchar_t*> {};

// The window belongs to holder.exe, which is not named MivoPlayer.exe, so the kill by name cannot
// reach it and the launcher must report it instead.
TEST_P(PlayerWindowOpen, TellsTheUserAndEnds) {
  qotest::SleeperOptions window;
  window.windowClass = L"Qt643QWindowIcon";
  window.windowTitle = GetParam();
  const std::wstring holder = qotest::MakeScratchFolder(L"window_holder") + L"\\holder.exe";
  qotest::TestProcess other = qotest::StartSleeperAt(holder, window);
  ASSERT_NE(qotest::WaitForTopLevelWindow(L"Qt643QWindowIcon", GetParam(), 10000), nullptr);

  LauncherRun run = LauncherRun::WithPlayer(L"window_open", "listen=0\n");
  const auto text = PressBox(Button::Ok);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, L"Quelto Player already running");
  const auto code = run.WaitForExitCode(15000);
  ASSERT_TRUE(code.has_value()) << "the posted quit did not end the dialog";
  EXPECT_EQ(*code, 0u) << "a clean end of the dialog, not exit code 9 nor a crash";
  // No socket line: the launcher ended before timer 2 created its socket.
  EXPECT_FALSE(LogHas(LauncherLog(), "[Timer_2] Socket creation start"));
  EXPECT_TRUE(other.Kill());
}

// Runs once for each window title the launcher treats as the player's.
INSTANTIATE_TEST_SUITE_P(Titles, PlayerWindowOpen, ::testing::Values(L"Quelto Player", L"MainWindow"));

// A player-named process that refuses termination to everybody (the kill's open fails with the
// system's error 5). It ends itself after exit_after_ms.
const char kUnkillable[] = "listen=0\npid_files=0\nprotect=1\nmain_window=0\n";

qotest::TestProcess StartUnkillable(const std::wstring& folder) {
  qotest::TestProcess process = qotest::TestProcess::Start(folder + L"\\MivoPlayer.exe");
  // Waits up to 5 seconds until the process has failed to start or has written testplayer.log. The
  // process is returned either way, so callers check Started().
  qotest::WaitUntil([&] { return !process.Started() || qotest::PathExists(folder + L"\\testplayer.log"); }, 5000);
  return process;
}

// Its DACL leaves everybody the right to change the DACL: give termination back, then end it.
bool EndUnkillable(qotest::TestProcess& process) {
  // Asks only for WRITE_DAC, the one right the process's DACL leaves to everybody.
  const qo::UniqueHandle handle(OpenProcess(WRITE_DAC, FALSE, process.Id()));
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!handle ||
      !ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;0x1FFFFF;;;WD)", SDDL_REVISION_1, &sd, nullptr))
    return false;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  // The DACL points into sd, so sd may be freed only after SetSecurityInfo.
  GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
  const DWORD set =
      SetSecurityInfo(handle.Get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
  LocalFree(sd);
  // Kill is tried only once the new DACL is in place.
  return set == ERROR_SUCCESS && process.Kill();
}

TEST_F(Startup, PlayerThatSurvivesTheKillEndsTheLauncher) {
  // The installed player (beside the launcher) with its "Mivo Player" window, which the kill
  // cannot end.
  const std::wstring folder = MakePlayerFolder(L"survivor", std::string(kUnkillable) + "exit_after_ms=8000\n");
  qotest::TestProcess survivor = StartUnkillable(folder);
  ASSERT_TRUE(survivor.Started());
  // The test waits for its "Mivo Player" window before the launcher starts.
  ASSERT_NE(qotest::WaitForTopLevelWindow(nullptr, L"Mivo Player", 10000), nullptr);

  LauncherRun run = LauncherRun::Start(folder);
  const auto text = PressBox(msgbox::Button::Ok);
  ASSERT_TRUE(text.has_value());
  // This longer text is shown for a player that survives the kill, unlike the plain "already
  // running" box for a window alone.
  EXPECT_EQ(*text, L"Quelto Player already running.\r\n     -- after 20~30 seconds, try again!!");
  const auto code = run.WaitForExitCode(10000);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0u) << "a clean end of the dialog, not exit code 9 nor a crash";
  const auto log = LauncherLog();
  EXPECT_TRUE(LogHas(log, "Process(MivoPlayer.exe:" + std::to_string(survivor.Id()) + ") Open Failed(5)"))
      << "the kill that could not open it is reported with the system's error";
  EXPECT_TRUE(LogHas(log, "MivoPlayer.exe is alive!! "));
  EXPECT_LT(LogIndex(log, "[Timer_2] Socket creation start"), 0);
  const auto events = run.PlayerEvents();
  // A single "started" event in this folder is the survivor's own start, so the launcher started
  // no second player.
  EXPECT_EQ(std::count(events.begin(), events.end(), "started"), 1) << "initialisation ends before the player start";
  EXPECT_TRUE(survivor.WaitForExit(qotest::WaitLimit(15000)));
  // The survivor sits beside the launcher, so it must never be reported as a foreign player.
  EXPECT_LT(LogIndex(log, "Process(MivoPlayer.exe:" + std::to_string(survivor.Id()) + ") is not the installed"), 0);
}

struct ForeignCase {
  const char* name;
  // Appended after kUnkillable to form the stranger's scenario.
  const char* scenario;  // besides kUnkillable
};

// Makes gtest print a case by its name only.
void PrintTo(const ForeignCase& c, std::ostream* os) {
  *os << c.name;
}

class ForeignUnkillable : public LauncherTest, public ::testing::WithParamInterface<ForeignCase> {};

// Any user may run a program named MivoPlayer.exe elsewhere and deny administrators its end: it
// is reported and passed over, and the player beside the launcher starts.
TEST_P(ForeignUnkillable, IsReportedAndDoesNotStopTheStart) {
  // The stranger lives in a folder of its own, not beside the launcher that runs.
  const std::wstring strangerFolder =
      MakePlayerFolder(qotest::Widen(GetParam().name), std::string(kUnkillable) + GetParam().scenario);
  qotest::TestProcess stranger = StartUnkillable(strangerFolder);
  ASSERT_TRUE(stranger.Started());
  const std::string id = std::to_string(stranger.Id());

  LauncherRun run = LauncherRun::WithPlayer(qotest::Widen(GetParam().name) + L"_run", kQuickPlayer);
  const auto code = run.WaitForExitCode(30000);
  // code is optional; comparing it with 9u also fails when the launcher does not end within 30
  // seconds.
  EXPECT_EQ(code, 9u) << "the run goes to its end, not to \"already running\"";
  EXPECT_TRUE(run.PlayerSaw("started"));
  const auto log = LauncherLog();
  EXPECT_TRUE(LogHas(log, "Process(MivoPlayer.exe:" + id + ") Open Failed(5)"));
  const int passedOver =
      LogIndex(log, "Process(MivoPlayer.exe:" + id + ") is not the installed player, start goes on: ");
  ASSERT_GE(passedOver, 0);
  // The passed-over line names the stranger's image path.
  EXPECT_NE(log[passedOver].find("\\MivoPlayer.exe"), std::string::npos) << log[passedOver];
  EXPECT_FALSE(LogHas(log, "MivoPlayer.exe is alive!! "));
  EXPECT_TRUE(qotest::ProcessRunning(stranger.Id())) << "it was never ended";
  // The stranger outlived the launcher, so it is ended here by giving termination back first.
  EXPECT_TRUE(EndUnkillable(stranger));
}

const ForeignCase kForeignCases[] = {
    {"foreign_no_window", "player_window_delay_ms=-1\nexit_after_ms=120000\n"},
    {"foreign_with_window", "exit_after_ms=120000\n"},
};

// Test names come from the table's name field.
INSTANTIATE_TEST_SUITE_P(Table, ForeignUnkillable, ::testing::ValuesIn(kForeignCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(Startup, ThePlayerBesideTheLauncherStartsWhateverTheCurrentDirectory) {
  const std::wstring beside = MakePlayerFolder(L"player_beside", std::string(kQuickPlayer));
  // Another MivoPlayer.exe in the current directory, as a user could leave in a folder they own.
  const std::wstring elsewhere = MakePlayerFolder(L"player_elsewhere", std::string(kQuickPlayer));
  // With the launcher copied into beside, the player there is the one beside the launcher.
  ASSERT_TRUE(qotest::CopyFileTo(BinPath(kLauncher), beside + L"\\" + kLauncher));

  // The launcher runs from beside while the current directory is elsewhere.
  LauncherRun run = LauncherRun::StartFrom(beside, elsewhere);
  ASSERT_EQ(run.WaitForExitCode(20000), 9u);
  EXPECT_TRUE(run.PlayerSaw("started"));
  // A testplayer.log in elsewhere would mean the wrong copy ran.
  EXPECT_FALSE(qotest::PathExists(elsewhere + L"\\testplayer.log")) << "the player of the current directory ran";
}

TEST_F(Startup, MissingPlayerShowsFailedToExecuteAndStillConnects) {
  // nullopt builds a folder with no player binary.
  LauncherRun run = LauncherRun::Start(MakePlayerFolder(L"no_player", std::nullopt));
  const auto text = PressBox(Button::Ok);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, L"Failed to execute EXE");
  // Count(1) shows that the connect was tried again after the failed start.
  ASSERT_TRUE(WaitForLogLine("SockConnect : Count(1)", 10000)) << "timer 1225 was not armed";
  const auto log = LauncherLog();
  // The first connect attempt must not come before socket creation starts.
  EXPECT_GE(LogIndex(log, "SockConnect : Count(0)"), LogIndex(log, "[Timer_2] Socket creation start"));
  HWND splash = run.WaitForSplash();
  ASSERT_NE(splash, nullptr);
  // Nothing is killed here: WM_CLOSE must end the launcher.
  PostMessageW(splash, WM_CLOSE, 0, 0);
  EXPECT_TRUE(run.WaitForExitCode(10000).has_value());
}

TEST_F(Startup, EnterAndEscapeDoNothing) {
  LauncherRun run = LauncherRun::WithPlayer(L"keys", "listen=0\nplayer_window_delay_ms=-1\n");
  HWND splash = run.WaitForSplash();
  ASSERT_NE(splash, nullptr);
  for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
    PostMessageW(splash, WM_KEYDOWN, key, 1);
    // lParam marks a key release, with repeat count 1 and the previous-state and transition bits
    // set.
    PostMessageW(splash, WM_KEYUP, key, 0xC0000001);
  }
  // The dialog must neither end nor hide after Enter and Escape.
  EXPECT_FALSE(run.Process().WaitForExit(2000));
  EXPECT_TRUE(IsWindowVisible(splash));
  EXPECT_TRUE(run.Process().Kill());
}

TEST_F(Startup, SystemMenuOpensTheAboutBox) {
  LauncherRun run = LauncherRun::WithPlayer(L"about", "listen=0\nplayer_window_delay_ms=-1\n");
  HWND splash = run.WaitForSplash();
  ASSERT_NE(splash, nullptr);
  // Posting this system command must open the About box.
  PostMessageW(splash, WM_SYSCOMMAND, 0x0010, 0);
  const msgbox::Found about = msgbox::WaitAndPress(L"About qolauncher", msgbox::Button::Ok, 10000);
  ASSERT_TRUE(about.found);
  EXPECT_FALSE(run.Process().WaitForExit(1000)) << "the about box ends nothing";
  EXPECT_TRUE(run.Process().Kill());
}

TEST_F(Startup, AltF4EndsThePlayerToo) {
  LauncherRun run = LauncherRun::WithPlayer(L"alt_f4", "listen_delay_ms=30000\nplayer_window_delay_ms=-1\n");
  HWND splash = run.WaitForSplash();
  ASSERT_NE(splash, nullptr);
  ASSERT_TRUE(WaitForLogLine(" Write My PID(", 5000));
  std::vector<DWORD> players;
  // Polls every 100 ms, for up to 5 seconds, until at least two MivoPlayer.exe processes are
  // running.
  qotest::WaitUntil([&] { return (players = qotest::ProcessIdsWithImagePath(L"MivoPlayer.exe")).size() >= 2; }, 5000,
                    100);
  ASSERT_EQ(players.size(), 2u) << "player and its second process";

  // Bit 29 of lParam is the context code, which is set when Alt is held.
  PostMessageW(splash, WM_SYSKEYDOWN, VK_F4, 0x20000001);  // Alt held
  const auto code = run.WaitForExitCode(10000);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0u);
  // Every player process found before Alt+F4 must be gone once the launcher has ended.
  for (DWORD pid : players)
    EXPECT_FALSE(qotest::ProcessRunning(pid)) << pid;
}

}  // namespace
}  // namespace qol::test
