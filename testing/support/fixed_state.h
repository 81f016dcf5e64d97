// The fixed paths and registry keys the programs share, reset between tests.
// Tests that use them are registered MACHINE (one at a time).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qotest {

inline constexpr wchar_t kTempFolder[] = L"C:\\Windows\\Temp";
inline constexpr wchar_t kDataFolder[] = L"C:\\ProgramData\\Quelto Player";
inline constexpr wchar_t kProgramFolderX86[] = L"C:\\Program Files (x86)\\Quelto Player";
inline constexpr wchar_t kProgramFolder[] = L"C:\\Program Files\\Quelto Player";

// Below HKEY_CURRENT_USER.
inline constexpr wchar_t kUserKey[] = L"SOFTWARE\\OrvoSoft\\Quelto Player";
// Below HKEY_LOCAL_MACHINE.
inline constexpr wchar_t kUninstallKey[] =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quelto Player";
// Below HKEY_LOCAL_MACHINE: the staging record's digest ("StagingRecord").
inline constexpr wchar_t kMachineKey[] = L"SOFTWARE\\OrvoSoft\\Quelto Player";

// Removes the entries of C:\Windows\Temp that belong to the programs: marker and PID files
// ("mz_*", "qol_*", "mivo_player.url", "Patchrun.exe", any letter case) and anything whose name
// starts with a digit (version folders, their "_backup" names, version archives, look-alikes
// such as "1.1.3"); true when none is left.
bool ResetStagingArea();

// Removes the data folder and both program folders; true when all are gone.
bool ResetProductFolders();

// Deletes the three registry keys above; true when all are gone.
bool ResetRegistryKeys();

// Ends processes whose image path contains "MivoPlayer.exe", "qolauncher.exe"
// or "Patchrun.exe" in any letter case (left by an earlier failed test); true when none is left.
bool EndProductProcesses();

// Records what the staging area holds as if the update client had staged it (the versions
// named, or those of the versions file; see common/staged_tree_record.h); true when stored.
bool RecordStaging(const std::vector<std::string>& versions = {});

// All of the above but RecordStaging: the state a MACHINE test starts from.
bool ResetMachineState();

}  // namespace qotest
