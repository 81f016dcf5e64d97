// The fixed paths and registry keys the programs share, reset between tests.
// Tests that use them are registered MACHINE (one at a time).
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/base/registry_keys.h"
#include "common/paths/staging_paths.h"

namespace qotest {

// The fixed names themselves live in common/ (staging_paths.h, registry_keys.h).
inline constexpr const auto& kTempFolder = qo::kTempFolderW;
inline constexpr const auto& kDataFolder = qo::kDataFolderW;
inline constexpr const auto& kProgramFolderX86 = qo::kProgramFolderX86W;
inline constexpr const auto& kProgramFolder = qo::kProgramFolderW;

// Below HKEY_CURRENT_USER: the installed version.
inline constexpr const auto& kUserKey = qo::kProductKeyW;
// Below HKEY_LOCAL_MACHINE: the 32-bit view's uninstall entry.
inline constexpr const auto& kUninstallKey = qo::kMachineUninstallKeyW;
// Below HKEY_LOCAL_MACHINE: the staging record's digest ("StagingRecord") and the resume count
// ("ResumeCount").
inline constexpr const auto& kMachineKey = qo::kProductKeyW;

// The resume count of a handed-over update (REG_DWORD below kMachineKey), as the launcher keeps
// it; read back without the programs' code.
bool PutResumeCount(DWORD count);
std::optional<DWORD> ResumeCount();
// The updater's mark that it starts the launcher after its run ("UpdaterRelaunch", REG_DWORD 1).
bool PutUpdaterRelaunchMark();
bool UpdaterRelaunchMarked();

// The installed version's label as the update client writes it: "DisplayVersion" below
// HKEY_CURRENT_USER, in the product key and the per-user uninstall entry (both made when missing).
bool PutInstalledLabel(const std::wstring& version);
// The product key's label and the per-user uninstall entry's: nothing where there is none.
std::optional<std::wstring> InstalledLabel();
std::optional<std::wstring> UninstallLabel();

// Removes the entries of C:\Windows\Temp that belong to the programs: marker and PID files
// ("mz_*", "qol_*", "mivo_player.url", "Patchrun.exe", any letter case) and anything whose name
// starts with a digit (version folders, their "_backup" names, version archives, look-alikes
// such as "1.1.3"); true when none is left.
bool ResetStagingArea();

// Removes the data folder and both program folders, with whatever a failed case left in them
// (read-only files, links to folders, links whose target has gone: removed as links, never
// entered); true when all are gone.
bool ResetProductFolders();

// Deletes the three registry keys above and the per-user uninstall entry; true when all are gone.
bool ResetRegistryKeys();

// Ends processes whose image path contains "MivoPlayer.exe", "qolauncher.exe"
// or "Patchrun.exe" in any letter case (left by an earlier failed test); true when none is left.
bool EndProductProcesses();

// Records what the staging area holds as if the update client had staged it (the versions
// named, or those of the versions file; see common/staging/staged_tree_record.h); true when stored.
bool RecordStaging(const std::vector<std::string>& versions = {});

// All of the above but RecordStaging: the state a MACHINE test starts from.
bool ResetMachineState();

}  // namespace qotest
