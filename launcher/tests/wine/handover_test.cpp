// The hand-over's order with real players and the real steps: a player that comes back while
// the updater is copied is killed again before the updater starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/process/process_control.h"
#include "launcher_harness.h"
#include "updater_handoff.h"

namespace qol::test {
namespace {

constexpr char kPidFile[] = "C:\\Windows\\Temp\\mz_pid.txt";
constexpr char kSubPidFile[] = "C:\\Windows\\Temp\\mz_sub_pid.txt";
constexpr char kUpdaterLog[] = "C:\\Windows\\Temp\\Patchrun.exe.log";

long RecordedId(const char* file) {
  return std::atol(ReadText(file).c_str());
}

// The test player notes "<pid> <tick> started" in its folder's testplayer.log first thing.
bool PlayerStarted(const std::wstring& folder, DWORD id) {
  const std::string log = ReadText(qotest::Narrow(folder + L"\\testplayer.log"));
  const std::string prefix = std::to_string(id) + " ";
  for (size_t at = 0; at < log.size();) {
    const size_t end = std::min(log.find('\n', at), log.size());
    const std::string_view line(log.data() + at, end - at);
    if (line.starts_with(prefix) && line.ends_with(" started")) return true;
    at = end + 1;
  }
  return false;
}

// Starts the test player of `folder` and waits until it runs; with `recorded`, also until it has
// written itself and its new second process into the PID files, as the player does at start.
qotest::TestProcess StartPlayer(const std::wstring& folder, bool recorded) {
  const long subBefore = RecordedId(kSubPidFile);
  qotest::TestProcess player = qotest::TestProcess::Start(folder + L"\\MivoPlayer.exe", L"", folder);
  const auto ready = [&] {
    if (!PlayerStarted(folder, player.Id())) return false;
    const long sub = RecordedId(kSubPidFile);
    return !recorded || (RecordedId(kPidFile) == static_cast<long>(player.Id()) && sub > 0 && sub != subBefore);
  };
  qotest::WaitUntil([&] { return !player.Started() || ready(); }, 15000);
  return player;
}

int LogIndexFrom(const std::vector<std::string>& log, int from, const std::string& prefix) {
  for (size_t i = from < 0 ? log.size() : static_cast<size_t>(from); i < log.size(); ++i)
    if (log[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  return -1;
}

std::string KillSuccessLine(DWORD id) {
  return " Kill Process(MivoPlayer.exe:" + std::to_string(id) + ") ...Success";
}

// How the player comes back: with its PID files (the kill finds it by them), or without (only
// its image path gives it away).
struct BackCase {
  const char* name;
  bool recorded;
};

void PrintTo(const BackCase& c, std::ostream* os) {
  *os << c.name;
}

class HandOver : public ::testing::TestWithParam<BackCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qotest::ResetMachineState());
    DeleteFileA(kUpdaterLog);
    // The installed updater: a recorder, so that the copy is made and the start succeeds.
    ASSERT_TRUE(
        qotest::CopyFileTo(BinPath(L"qo_recorder.exe"), std::wstring(qotest::kProgramFolderX86) + L"\\Patchrun.exe"));
  }
  void TearDown() override {
    qotest::EndProductProcesses();
    DeleteFileA(kUpdaterLog);
  }
};

TEST_P(HandOver, PlayerBackDuringTheCopyIsKilledAgainBeforeTheUpdaterStarts) {
  const BackCase& c = GetParam();
  const std::wstring name = qotest::Widen(c.name);
  const std::wstring firstFolder = MakePlayerFolder(L"handover_first_" + name, std::string("listen=0\n"));
  const std::wstring backFolder =
      MakePlayerFolder(L"handover_back_" + name, std::string("listen=0\n") + (c.recorded ? "" : "pid_files=0\n"));
  qotest::TestProcess first = StartPlayer(firstFolder, true);
  ASSERT_EQ(RecordedId(kPidFile), static_cast<long>(first.Id()));

  qotest::TestProcess back;
  bool backRunning = false;
  bool backGoneAtStart = false;
  bool updaterStarted = false;
  bool endedAfterStart = false;
  qol::HandOverSteps steps = qol::LauncherHandOverSteps();
  steps.copyUpdater = [&, copy = steps.copyUpdater] {
    copy();
    ASSERT_TRUE(first.WaitForExit(qotest::WaitLimit(10000))) << "the first kill left the player running";
    back = StartPlayer(backFolder, c.recorded);
    backRunning = PlayerStarted(backFolder, back.Id()) && !back.WaitForExit(0);
  };
  steps.startUpdater = [&, start = steps.startUpdater] {
    // Termination completes asynchronously: wait for it, bounded.
    backGoneAtStart = back.WaitForExit(qotest::WaitLimit(10000));
    updaterStarted = start();
    return updaterStarted;
  };
  steps.endLauncher = [&] { endedAfterStart = updaterStarted; };  // the test program lives on
  qol::RunHandOver(steps);

  ASSERT_TRUE(backRunning) << "the player did not come back";
  EXPECT_EQ(first.ExitCode(), qo::kKillExitCode);
  EXPECT_TRUE(backGoneAtStart) << "the updater started beside a running player";
  EXPECT_EQ(back.ExitCode(), qo::kKillExitCode);
  EXPECT_TRUE(endedAfterStart);

  const auto log = LauncherLog();
  const int firstKilled = LogIndex(log, KillSuccessLine(first.Id()));
  const int copying = LogIndex(log, "Try Copy Patchrun.exe to C:\\Windows\\Temp ");
  const int copied = LogIndex(log, " - Copy success ");
  const int backKilled =
      LogIndexFrom(log, copied, c.recorded ? KillSuccessLine(back.Id()) : "Process(MivoPlayer.exe) Terminated");
  const int started = LogIndex(log, "Create Process Success ... ");
  ASSERT_GE(firstKilled, 0);
  EXPECT_LT(firstKilled, copying);
  EXPECT_LT(copying, copied);
  ASSERT_GE(backKilled, 0) << "no kill of the returned player after the copy";
  EXPECT_LT(backKilled, started);
}

const BackCase kBackCases[] = {
    {"recorded", true},
    {"unrecorded", false},
};

INSTANTIATE_TEST_SUITE_P(Ways, HandOver, ::testing::ValuesIn(kBackCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace qol::test
