/*
 * Installs the launcher and test player and runs one launcher start, reporting what it did.
 * StartInstalledLauncher copies the chosen updater build over Patchrun.exe and snapshots the
 * updater log size, the player's start count and the launcher log's line count. It then starts the
 * launcher and waits until neither launcher nor updater runs. It judges the start only by what
 * those logs gained after the snapshots.
 */
#include "launcher_starts.h"

#include <windows.h>

#include "launcher_fixture.h"
#include "updater_fixture.h"

namespace qoutest::sequence {
namespace {

const std::wstring kInstalledLauncher = kX86 + L"\\qolauncher.exe";
const std::wstring kPlayerLog = kX86 + L"\\testplayer.log";

// Events the test player logged as "<pid> <tick> started".
int PlayerStarts() {
  const std::string text = qotest::ReadWholeFile(kPlayerLog).value_or("");
  int starts = 0;
  for (std::size_t at = text.find(" started"); at != std::string::npos; at = text.find(" started", at + 1)) {
    // Eight is the length of " started"; a match counts only when it ends a line or the text.
    const std::size_t end = at + 8;
    if (end == text.size() || text[end] == '\r' || text[end] == '\n') ++starts;
  }
  return starts;
}

bool ProductProgramRuns() {
  return !qotest::ProcessIdsWithImagePath(L"\\windows\\temp\\patchrun.exe", true).empty() ||
         !qotest::ProcessIdsWithImagePath(L"\\qolauncher.exe", true).empty();
}

// The last line with a text, without its time prefix.
std::string LastLine(const std::string& logPart) {
  const std::vector<std::string> lines = qotest::LogTexts(logPart);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    // Lines of spaces only are skipped; with none left the result is empty.
    if (it->find_first_not_of(" ") != std::string::npos) return *it;
  }
  return {};
}

bool IsResumeLine(const std::string& line) {
  // rfind at position 0 tests for a prefix.
  return line.rfind("Unfinished update (", 0) == 0 || line.rfind("Staged versions (", 0) == 0;
}

}  // namespace

bool InstallLauncherAndPlayer() {
  return qotest::CopyFileTo(qol::test::BinPath(qol::test::kLauncher), kInstalledLauncher) &&
         qotest::CopyFileTo(qol::test::BinPath(L"MivoPlayer.exe"), kX86 + L"\\MivoPlayer.exe") &&
         qotest::WriteWholeFile(kX86 + L"\\testplayer.ini", qol::test::kQuickPlayer);
}

StartResult StartInstalledLauncher(const UpdaterChoice& updater) {
  StartResult result;
  const wchar_t* build = updater.stepped ? L"Patchrun_steps.exe" : L"Patchrun.exe";
  // Overwritten on every start, so each start runs the build this choice names.
  if (!qotest::CopyFileTo(qol::test::BinPath(build), kX86 + L"\\Patchrun.exe")) {
    result.problem = "cannot install the updater";
    return result;
  }
  const std::size_t updaterLogBefore = UpdaterLog().size();
  const int playerStartsBefore = PlayerStarts();
  const std::size_t launcherLinesBefore = qol::test::LauncherLog().size();
  // The launcher hands its environment on to the updater it starts.
  const std::wstring stop = std::to_wstring(updater.stopAtStep);
  // Set only for a stepped build with a nonzero stop; a null value removes the variable.
  SetEnvironmentVariableW(L"QO_STOP_AT_STEP", updater.stepped && updater.stopAtStep > 0 ? stop.c_str() : nullptr);
  qotest::TestProcess launcher = qotest::TestProcess::Start(kInstalledLauncher, L"", kX86);
  // Cleared at once so the test process and later starts do not inherit a stop.
  SetEnvironmentVariableW(L"QO_STOP_AT_STEP", nullptr);
  if (!launcher.Started()) {
    result.problem = "the launcher did not start, error " + std::to_string(launcher.StartError());
    return result;
  }
  // Each program starts the next before it ends: once none runs, the chain is over.
  if (!qotest::WaitUntil([] { return !ProductProgramRuns(); }, 60000, 100))
    result.problem = "the launcher, the updater or the relaunched launcher did not end; " + qol::test::SeenState();
  const std::string updaterLog = UpdaterLog();
  // The updater counts as run only if its log grew during this start.
  result.updaterRan = updaterLog.size() > updaterLogBefore;
  if (result.updaterRan) result.lastUpdaterLine = LastLine(updaterLog.substr(updaterLogBefore));
  result.playerStarted = PlayerStarts() > playerStartsBefore;
  const std::vector<std::string> log = qol::test::LauncherLog();
  int banners = 0;
  for (std::size_t i = launcherLinesBefore; i < log.size(); ++i) {
    // Each launcher run writes one banner, so a second banner means the launcher was started
    // again.
    if (log[i].rfind("========== Start QueltoLauncher", 0) == 0) ++banners;
    if (IsResumeLine(log[i])) result.resumeLines.push_back(log[i]);
  }
  result.relaunched = banners > 1;
  return result;
}

}  // namespace qoutest::sequence
