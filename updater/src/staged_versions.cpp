// Counting and applying the versions listed in the versions file, in file order.
#include <windows.h>

#include <cstdio>

#include "common/log.h"
#include "common/marker_text.h"
#include "common/staging_paths.h"
#include "updater/rules/version_line.h"
#include "updater/src/qoupdater_dlg.h"
#include "updater/src/staged_files.h"
#include "updater/src/text_convert.h"

namespace {

// Pause in milliseconds taken right after each change of the runtime folder's hidden state in
// ApplyStagedVersions.
constexpr DWORD kSettleMs = 1000;

// A line names a folder an administrator moves files out of: only plain names directly in
// the temp folder are followed.
bool AcceptVersionLine(const std::string& line) {
  // A refused line is logged here and skipped by both callers, so one bad line never stops the
  // versions after it.
  if (IsPlainFolderName(line)) return true;
  WriteLogF("[Updater] version line refused, not a folder name in C:\\Windows\\Temp ([%s])\r\n",
            line.c_str());
  return false;
}

void RemoveEmptiedDirectory(const std::string& path) {
  RemoveDirectoryA(path.c_str());
  WriteLogF(" --- directory is removed(%s)\r\n", path.c_str());
}

}  // namespace

// Sums CountFiles over every accepted version folder, or returns zero when the versions file
// cannot be opened. Lines are read raw and lose one line end here, so the logged line still shows
// it.
int CqoupdaterDlg::CountStagedFiles() {
  SetRuntimeFolderHidden(false);
  qo::MarkerLineReader versions(qo::kVersionsFileUpdaterSpelling);
  if (!versions.IsOpen()) return 0;
  int total = 0;
  std::string line;
  while (versions.NextRaw(line)) {
    WriteLogF("Update Version : %s \r\n", line.c_str());
    line = std::string(qo::WithoutOneLineEnd(line));
    if (line.empty() || !AcceptVersionLine(line)) continue;
    const std::string versionFolder = qo::VersionFolderPath(line);
    total += CountFiles(FromActiveCodePage(versionFolder));
    WriteLogF("PATH : %s \r\n", versionFolder.c_str());
  }
  WriteLogF(" Number of files : %d \r\n", total);
  return total;
}

// Unhides the runtime folder, applies each accepted version in file order, then deletes the
// versions file and hides the folder again.
void CqoupdaterDlg::ApplyStagedVersions() {
  SetRuntimeFolderHidden(false);
  Sleep(kSettleMs);
  {
    qo::MarkerLineReader versions(qo::kVersionsFileUpdaterSpelling);
    std::string line;
    while (versions.Next(line)) {
      if (line.empty() || !AcceptVersionLine(line)) continue;
      ApplyStagedVersion(line);
    }
  }
  // The reader's block has closed, so the file is no longer held open by it. It is removed
  // whatever each version's apply did.
  std::remove(qo::kVersionsFileUpdaterSpelling);
  SetRuntimeFolderHidden(true);
  Sleep(kSettleMs);
}

// Order per version: the deletion list, then the data tree, then the program tree. The list runs
// only when the program folder is located. Each emptied parent is removed after its merge, and a
// removal goes through only once nothing is left inside.
void CqoupdaterDlg::ApplyStagedVersion(const std::string& version) {
  std::printf(" del_version: [%s]\r\n", version.c_str());
  if (!LocateProgramFolder().empty()) ApplyDeletionList(version);

  const std::string versionFolder = qo::VersionFolderPath(version);
  const std::string dataTree = versionFolder + qo::kStagedDataTree;
  if (PathExists(dataTree)) {
    WriteLogF("[Updater] DataDir(%s) .... start!!\r\n", dataTree.c_str());
    MergeDataFolder(FromActiveCodePage(dataTree));
    WriteLogF("[Updater] DataDir(%s) .... end!!\r\n", dataTree.c_str());
    RemoveEmptiedDirectory(versionFolder + "\\ProgramData");
  }
  const std::string programTree = versionFolder + qo::kStagedProgramTree;
  if (PathExists(programTree)) {
    WriteLogF("[Updater] ProgramDir(%s) .... start!!\r\n", programTree.c_str());
    MergeProgramFolder(FromActiveCodePage(programTree));
    WriteLogF("[Updater] ProgramDir(%s) .... end!!\r\n", programTree.c_str());
    RemoveEmptiedDirectory(versionFolder + "\\Program Files");
  }
  // The version folder goes last, and only if both trees and everything else in it are already
  // gone.
  RemoveEmptiedDirectory(versionFolder);
}
