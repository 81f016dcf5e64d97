// Moving a staged tree into its installed folder: MergeDataFolder and MergeProgramFolder are
// one walk with two settings.
#include <windows.h>

#include <cstdio>
#include <string_view>

#include "common/log.h"
#include "updater/rules/merge_rules.h"
#include "updater/rules/path_limits.h"
#include "updater/rules/progress_rules.h"
#include "updater/src/directory_listing.h"
#include "updater/src/qoupdater_dlg.h"
#include "updater/src/staged_files.h"
#include "updater/src/text_convert.h"

struct CqoupdaterDlg::MergeSettings {
  const wchar_t* mergeRoot;  // installed folder with its trailing backslash
  const char* directoryMessage;
  const char* fileMessage;
  bool executablesViaTemp;
};

namespace {

constexpr CqoupdaterDlg::MergeSettings kDataMerge{L"C:\\ProgramData\\Quelto Player\\",
                                                  " - progdata -d (%s) \r\n",
                                                  "  -- progdata -f(%d/%d) (%s)\r\n", false};
// Always the x86 folder, wherever the program was found: the staged tree mirrors it.
constexpr CqoupdaterDlg::MergeSettings kProgramMerge{L"C:\\Program Files (x86)\\Quelto Player\\",
                                                     " - program -d (%s) \r\n",
                                                     "  -- program -f(%d/%d) (%s)\r\n", true};

// Moves with the C runtime's rename, which never overwrites; logs the outcome.
bool MoveLogged(const std::string& from, const std::string& to, const char* failMessage) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  WriteLogF(failMessage, static_cast<int>(GetLastError()));
  return false;
}

constexpr std::string_view kTempSuffix = ".tmp";

// Replaces the installed file with the staged one. Executables go through target + ".tmp" so
// that a failed last step leaves the new file beside the old one.
void MoveIntoPlace(const std::string& source, const std::string& target, bool viaTemp) {
  if (PathExists(target)) {
    if (std::remove(target.c_str()) == 0)
      WriteLog("   -- old file is removed\r\n");
    else
      WriteLogF("   -- old file is remove FAIL(%d)\r\n", static_cast<int>(GetLastError()));
  }
  if (!viaTemp) {
    if (MoveLogged(source, target, "   --- file is replace FAIL (%d)\r\n"))
      WriteLog("   --- file is replaced\r\n");
    return;
  }
  const std::string temporary = target + std::string(kTempSuffix);
  if (MoveLogged(source, temporary, "   --- file is replace to TEMP file (FAIL : %d)\r\n"))
    WriteLogF("   --- file is replaced to TEMP(%s)\r\n", temporary.c_str());
  if (MoveLogged(temporary, target, "   --- file is replace FAIL (%d)\r\n"))
    WriteLog("   --- file is replaced\r\n");
}

void RemoveDirectoryIfNoFiles(const std::wstring& directory) {
  if (CountFiles(directory) != 0) return;
  const std::string narrow = ToActiveCodePage(directory);
  if (RemoveDirectoryW(directory.c_str()))
    WriteLogF("  --- directory is removed(%s)\r\n", narrow.c_str());
  else
    WriteLogF("  --- directory is remove FAIL(%s) reason(%d)\r\n", narrow.c_str(),
              static_cast<int>(GetLastError()));
}

}  // namespace

void CqoupdaterDlg::MergeDataFolder(const std::wstring& sourceDir) {
  MergeStagedFolder(sourceDir, kDataMerge);
}

void CqoupdaterDlg::MergeProgramFolder(const std::wstring& sourceDir) {
  MergeStagedFolder(sourceDir, kProgramMerge);
}

void CqoupdaterDlg::MergeStagedFolder(const std::wstring& sourceDir, const MergeSettings& settings) {
  DirectoryListing listing(sourceDir);
  if (!listing.IsOpen()) {
    WriteLogF("[Updater] DIR(%s) doesn't exist!!\r\n", ToActiveCodePage(sourceDir).c_str());
    return;
  }
  for (const WIN32_FIND_DATAW& entry : listing.Entries()) {
    const std::wstring entryPath = sourceDir + L"\\" + entry.cFileName;
    const std::wstring destination = settings.mergeRoot + RelativePartAfterMarker(entryPath);
    if (!IsDirectoryEntry(entry)) {
      MergeStagedFile(entryPath, destination, settings);
      continue;
    }
    WriteLogF(settings.directoryMessage, ToActiveCodePage(entryPath).c_str());
    if (!PathExists(destination)) {
      const std::string narrow = ToActiveCodePage(destination);
      if (CreateDirectoryW(destination.c_str(), nullptr))
        WriteLogF("   -- directory created (%s)\r\n", narrow.c_str());
      else
        WriteLogF("   -- directory create FAIL(%s) reason(%d)\r\n", narrow.c_str(),
                  static_cast<int>(GetLastError()));
    }
    MergeStagedFolder(entryPath, settings);
  }
}

void CqoupdaterDlg::MergeStagedFile(const std::wstring& sourcePath, const std::wstring& destination,
                                    const MergeSettings& settings) {
  const int total = ProgressUpperBound();
  const std::string source = ToActiveCodePage(sourcePath);
  WriteLogF(settings.fileMessage, FileOrdinal(total, m_nRemainingFiles), total, source.c_str());

  const std::string target = ToActiveCodePage(destination);
  if (FitsNarrowPath(source.size()) && FitsNarrowPath(target.size() + kTempSuffix.size()))
    MoveIntoPlace(source, target, settings.executablesViaTemp && TakesTempRoute(target));
  else
    WriteLogF("   --- path too long, file left in place (%s)\r\n", source.c_str());
  --m_nRemainingFiles;
  RemoveDirectoryIfNoFiles(DirectoryOfFile(sourcePath));
}
