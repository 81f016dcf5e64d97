// Every fixed path of the staging area in the temporary folder and of the data folder, and the
// line-reading rule of the marker files. No environment variable or shell folder is consulted:
// the temporary folder is C:\Windows\Temp on every machine.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/base/program_names.h"

namespace qo {

// --- Temporary folder (staging area) ---
inline constexpr char kTempFolder[] = "C:\\Windows\\Temp";
inline constexpr wchar_t kTempFolderW[] = L"C:\\Windows\\Temp";
// The update client's spelling of the staging root, with the closing backslash.
inline constexpr char kTempFolderWithBackslash[] = "C:\\Windows\\Temp\\";
inline constexpr char kVersionsFile[] = "C:\\Windows\\Temp\\mz_versions.txt";
// The updater's own spelling of the same file (Windows paths ignore case).
inline constexpr char kVersionsFileUpdaterSpelling[] = "C:\\WIndows\\Temp\\mz_versions.txt";
inline constexpr char kVersionCountFile[] = "C:\\Windows\\Temp\\mz_version_count.txt";
inline constexpr char kUpdaterCopy[] = "C:\\Windows\\Temp\\Patchrun.exe";
inline constexpr wchar_t kUpdaterCopyW[] = L"C:\\Windows\\Temp\\Patchrun.exe";
inline constexpr char kLauncherPidFile[] = "C:\\Windows\\Temp\\qol_pid.txt";
inline constexpr char kPlayerPidFile[] = "C:\\Windows\\Temp\\mz_pid.txt";
inline constexpr char kPlayerSubPidFile[] = "C:\\Windows\\Temp\\mz_sub_pid.txt";
inline constexpr char kSocketErrorFile[] = "C:\\Windows\\Temp\\mz_sock_error.txt";
inline constexpr char kDeviceUpdateFile[] = "C:\\Windows\\Temp\\mz_device_update.txt";
inline constexpr char kServerOverrideFile[] = "C:\\Windows\\Temp\\mivo_player.url";
// The staging record (common/staging/staging_record.h); its digest lives in the registry
// (common/base/registry_keys.h).
inline constexpr char kStagingRecordFile[] = "C:\\Windows\\Temp\\mz_staging_record.txt";
inline constexpr wchar_t kStagingRecordFileW[] = L"C:\\Windows\\Temp\\mz_staging_record.txt";
// The updater writes the versions still to apply here, then renames it over the versions file.
inline constexpr char kVersionsRewriteFile[] = "C:\\Windows\\Temp\\mz_versions.new";
// Name parts of a version's deletion list: "C:\Windows\Temp\" + prefix + version + suffix.
inline constexpr char kDeletionListPrefix[] = "mz_";
inline constexpr char kDeletionListSuffix[] = "_deletes.txt";
inline constexpr char kBackupSuffix[] = "_backup";

// "C:\Windows\Temp\" + version, e.g. C:\Windows\Temp\1.1.3.3 (the version as given, unchecked).
std::string VersionFolderPath(std::string_view version);
// "C:\Windows\Temp\mz_" + version + "_deletes.txt".
std::string DeletionListPath(std::string_view version);

// --- Staged tree below a version folder ---
inline constexpr char kStagedProgramTree[] = "\\Program Files\\Quelto Player";
inline constexpr char kStagedDataTree[] = "\\ProgramData\\Quelto Player";
// The same two trees relative to the version folder, as the staging record names them.
inline constexpr char kStagedProgramBelow[] = "Program Files\\Quelto Player";
inline constexpr wchar_t kStagedProgramBelowW[] = L"Program Files\\Quelto Player";
inline constexpr char kStagedDataBelow[] = "ProgramData\\Quelto Player";
inline constexpr wchar_t kStagedDataBelowW[] = L"ProgramData\\Quelto Player";
// A staged updater, relative to the version folder (with and without the leading backslash).
inline constexpr char kStagedUpdater[] = "\\Program Files\\Quelto Player\\Patchrun.exe";
inline constexpr char kStagedUpdaterBelow[] = "Program Files\\Quelto Player\\Patchrun.exe";
// Folder names a staged or listed path is sorted by.
inline constexpr char kProgramFilesFolderName[] = "Program Files";
inline constexpr char kProgramDataFolderName[] = "ProgramData";

// --- Installation folders ---
inline constexpr char kProgramFolderX86[] = "C:\\Program Files (x86)\\Quelto Player";
inline constexpr wchar_t kProgramFolderX86W[] = L"C:\\Program Files (x86)\\Quelto Player";
inline constexpr char kProgramFolder[] = "C:\\Program Files\\Quelto Player";
inline constexpr wchar_t kProgramFolderW[] = L"C:\\Program Files\\Quelto Player";
// Where the updater installs the staged program tree, with the closing backslash: always the
// x86 folder, which the staged tree mirrors.
inline constexpr wchar_t kProgramMergeRoot[] = L"C:\\Program Files (x86)\\Quelto Player\\";
inline constexpr char kInstalledUpdaterX86[] = "C:\\Program Files (x86)\\Quelto Player\\Patchrun.exe";
inline constexpr char kInstalledUpdater[] = "C:\\Program Files\\Quelto Player\\Patchrun.exe";
inline constexpr char kInstalledLauncher[] = "C:\\Program Files (x86)\\Quelto Player\\qolauncher.exe";
inline constexpr wchar_t kInstalledLauncherW[] = L"C:\\Program Files (x86)\\Quelto Player\\qolauncher.exe";
inline constexpr char kProductFolderName[] = "Quelto Player";

// Where the updater installs a staged file named as the staging record names it, below its
// version folder ("ProgramData\Quelto Player\music\a.bin" goes to
// "C:\ProgramData\Quelto Player\music\a.bin"); empty for a path outside the two staged trees.
std::wstring InstalledPathOfStaged(std::wstring_view below);

// --- Data folder ---
inline constexpr char kDataFolder[] = "C:\\ProgramData\\Quelto Player";
inline constexpr wchar_t kDataFolderW[] = L"C:\\ProgramData\\Quelto Player";
// Where the updater installs the staged data tree, with the closing backslash.
inline constexpr wchar_t kDataMergeRoot[] = L"C:\\ProgramData\\Quelto Player\\";
inline constexpr char kLogFolder[] = "C:\\ProgramData\\Quelto Player\\Logs";
inline constexpr char kLogFolderWithBackslash[] = "C:\\ProgramData\\Quelto Player\\Logs\\";
inline constexpr char kRuntimeFolder[] = "C:\\ProgramData\\Quelto Player\\runtime";
inline constexpr wchar_t kRuntimeFolderW[] = L"C:\\ProgramData\\Quelto Player\\runtime";
// Sub-folders of the data folder the launcher creates at start, in its order.
inline constexpr const char* kDataSubFolders[] = {"Logs", "runtime", "album", "music", "event", "temp", "lib"};

// --- Marker file reading (fopen in text mode, 256-byte line buffer) ---

// Reads successive lines of a text file: each read takes at most 255 characters (a longer line
// arrives in pieces). Owns the FILE*; closes it when destroyed.
class MarkerLineReader {
 public:
  explicit MarkerLineReader(const char* path);
  ~MarkerLineReader();
  MarkerLineReader(const MarkerLineReader&) = delete;
  MarkerLineReader& operator=(const MarkerLineReader&) = delete;

  bool IsOpen() const { return m_file != nullptr; }
  // The next piece exactly as read (line end included); false at end of file or when not open.
  bool NextRaw(std::string& raw);
  // The next piece with one trailing '\n' or '\r' dropped.
  bool Next(std::string& line);

 private:
  std::FILE* m_file = nullptr;
};

// The first line of a marker file with one trailing '\n' or '\r' dropped. False (line cleared)
// when the file does not open or holds nothing.
bool ReadMarkerLine(const char* path, std::string& line);

// The first line converted by the atol rule; 0 when the file does not open or is empty.
std::int32_t ReadMarkerNumber(const char* path);

}  // namespace qo
