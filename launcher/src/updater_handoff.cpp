#include "updater_handoff.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/files/handle_ops.h"
#include "common/files/held_file.h"
#include "common/log/log.h"
#include "common/files/new_file.h"
#include "common/base/player_interface.h"
#include "common/process/process_control.h"
#include "common/paths/staging_paths.h"
#include "common/text/text_convert.h"
#include "known_updater.h"
#include "launcher_end.h"

namespace qol {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const char* path, const char* mode) {
  return File(std::fopen(path, mode));
}

constexpr size_t kCopyBlock = 2048;
constexpr DWORD kAfterStartPauseMs = 200;

bool ReadBlocks(std::FILE* from, std::string& content) {
  char block[kCopyBlock];
  for (;;) {
    const size_t read = std::fread(block, 1, sizeof block, from);
    if (read == 0) return std::feof(from) != 0;
    content.append(block, read);
  }
}

bool IsKnownCopy(const qo::HeldFile& copy) {
  const auto digest = copy.Digest();
  return digest && IsKnownUpdater(*digest);
}

qo::PublisherResult JudgeCopy(const qo::PublisherPin& pin, const qo::HeldFile& copy) {
  return pin.Judge(copy.Handle(), qo::kUpdaterCopyW);
}

// The copy already in C:\Windows\Temp, judged while held (and let go before it is replaced);
// logs why it goes.
bool PresentCopyMayStay(const qo::PublisherPin& pin) {
  const qo::HeldFile present = qo::HeldFile::Open(std::wstring(qo::kUpdaterCopyW));
  if (!IsKnownCopy(present)) {
    // Someone else's file: it goes, and the copy below is a new file of the launcher's own,
    // which its former owner cannot change.
    WriteLog(" - Unknown file, replaced by the installed updater\r\n");
    return false;
  }
  const qo::PublisherResult publisher = JudgeCopy(pin, present);
  if (qo::Passes(publisher.verdict)) return true;
  // Vouched for by the record, but whoever serves the packages writes the record too.
  WriteLogF(" - Not our publisher's updater (%s, code 0x%08X), replaced by the installed updater\r\n",
            qo::PublisherVerdictText(publisher.verdict), static_cast<unsigned>(publisher.code));
  return false;
}

}  // namespace

void CopyUpdaterToTemp() {
  CopyUpdaterToTemp(qo::PublisherPin::OfThisProgram());
}

void CopyUpdaterToTemp(const qo::PublisherPin& pin) {
  WriteLog("Try Copy Patchrun.exe to C:\\Windows\\Temp \r\n");
  // Anyone may make a folder under the name first: moved aside unentered, never obeyed.
  if (std::wstring aside; qo::MoveFolderAside(qo::kUpdaterCopyW, aside))
    WriteLogF(" - Folder in the way, moved aside: %s\r\n", qo::ToActiveCodePage(aside).c_str());
  if (Open(qo::kUpdaterCopy, "rb")) {
    if (PresentCopyMayStay(pin)) {
      WriteLog(" - Already file is exist!!\r\n");
      return;
    }
    qo::RemoveEntryWithoutFollowing(qo::kUpdaterCopyW);
  }
  File source = Open(qo::kInstalledUpdaterX86, "rb");
  if (!source) source = Open(qo::kInstalledUpdater, "rb");
  if (!source) {
    WriteLog(" - Copy fail - not exist \r\n");
    return;
  }
  // Created new beside it and moved over whatever has the name: never written through a file or
  // link someone else made there.
  std::string content;
  if (ReadBlocks(source.get(), content) &&
      qo::WriteFileAnew(std::wstring(qo::kUpdaterCopyW) + L".new", qo::kUpdaterCopyW, content))
    WriteLog(" - Copy success \r\n");
}

bool StartUpdater() {
  return StartUpdater(qo::PublisherPin::OfThisProgram());
}

bool StartUpdater(const qo::PublisherPin& pin) {
  // Held until the start: nobody can change the file between the check and the start.
  const qo::HeldFile copy = qo::HeldFile::Open(std::wstring(qo::kUpdaterCopyW));
  if (!copy.IsOpen()) {
    if (!copy.IsMissing()) {
      WriteLogF("Updater copy cannot be checked ... code(%d)\r\n", static_cast<int>(copy.OpenError()));
    }
    return false;
  }
  if (!IsKnownCopy(copy)) {
    WriteLog("Unknown updater, not started ... \r\n");
    return false;
  }
  if (const qo::PublisherResult publisher = JudgeCopy(pin, copy); !qo::Passes(publisher.verdict)) {
    WriteLogF("Not our publisher's updater, not started (%s, code 0x%08X) ... \r\n",
              qo::PublisherVerdictText(publisher.verdict), static_cast<unsigned>(publisher.code));
    return false;
  }
  std::wstring commandLine = qo::kUpdaterCopyW;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    WriteLog("Create Process Success ... \r\n");
    ::Sleep(kAfterStartPauseMs);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    return true;
  }
  WriteLogF("Create Process failed ... code(%d)\r\n", static_cast<int>(::GetLastError()));
  const std::string command = std::string("cmd /c ") + qo::kUpdaterCopy;
  const int interpreterResult = std::system(command.c_str());
  ::Sleep(kAfterStartPauseMs);
  return interpreterResult == 0;
}

HandOverSteps LauncherHandOverSteps() {
  return {
      [] {
        KillRecordedProcesses(qo::kPlayerExeName);
        KillPlayerProcesses();
      },
      [] {
        // A developer build is not signed: it starts what the record or the installed updater
        // vouches for, as before signatures.
        if (qo::PublisherPin::OfThisProgram().IsOff()) WriteLog("Publisher check off, the launcher is not signed\r\n");
        CopyUpdaterToTemp();
      },
      [] { return StartUpdater(); },
      [] { EndLauncherProcess(); },
  };
}

bool RunHandOver(const HandOverSteps& steps, WithoutUpdater without) {
  steps.killPlayer();
  steps.copyUpdater();
  steps.killPlayer();
  const bool started = steps.startUpdater();
  if (!started && without == WithoutUpdater::GoOn) return false;
  steps.endLauncher();
  return started;
}

}  // namespace qol
