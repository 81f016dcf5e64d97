/*
 * Puts the test machine back into a known state and gives tests access to the registry values the
 * programs read and write. ResetMachineState ends the product processes, then clears the staging
 * entries in the temp folder, the product folders with their aside copies, and the product
 * registry keys. Each reset step keeps going after a failure and ANDs its results, so every step
 * runs and a single failure makes the whole reset false. The label, ResumeCount and
 * UpdaterRelaunch helpers read and write the values under the same keys the reset deletes.
 */
#include "fixed_state.h"

#include <cstdio>

#include <cwctype>

#include "common/staging/staged_tree_record.h"
#include "files.h"
#include "processes.h"
#include "registry.h"
#include "unix_link.h"
#include "wait.h"
#include "common/base/win_handle.h"

namespace qotest {

namespace {

bool StartsWithNoCase(const std::wstring& text, const std::wstring& start) {
  // _wcsnicmp compares only the first start.size() characters, ignoring case.
  return text.size() >= start.size() && _wcsnicmp(text.c_str(), start.c_str(), start.size()) == 0;
}

bool IsStagingEntry(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  // Counts any name that starts with a digit or with mz_ or qol_, mivo_player.url, the updater
  // image, and the updater's _aside_ and .new copies.
  return std::iswdigit(name[0]) || StartsWithNoCase(name, L"mz_") || StartsWithNoCase(name, L"qol_") ||
         _wcsicmp(name.c_str(), L"mivo_player.url") == 0 || _wcsicmp(name.c_str(), qo::kUpdaterExeNameW) == 0 ||
         StartsWithNoCase(name, std::wstring(qo::kUpdaterExeNameW) + L"_aside_") ||
         StartsWithNoCase(name, std::wstring(qo::kUpdaterExeNameW) + L".new");
}

// RemoveTree, telling what stays: the set-up that fails on it names it.
bool RemoveForReset(const std::wstring& path) {
  if (RemoveTree(path)) return true;
  std::printf("reset: %s stays (error %lu)\n", Narrow(path).c_str(), GetLastError());
  return false;
}

// Every entry of `folder` whose name starts so, removed (links as links).
bool RemoveEntriesStartingWith(const std::wstring& folder, const std::wstring& start) {
  bool allGone = true;
  WIN32_FIND_DATAW entry;
  const qo::UniqueFindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &entry));
  // A folder that is missing or unreadable has nothing to remove and counts as success.
  if (!search.Valid()) return true;
  do {
    // The removal comes first in the && so that it still runs after an earlier failure. With the
    // operands swapped, it would be skipped.
    if (StartsWithNoCase(entry.cFileName, start)) allGone = RemoveForReset(folder + L"\\" + entry.cFileName) && allGone;
  } while (FindNextFileW(search.Get(), &entry));
  return allGone;
}

}  // namespace

bool ResetStagingArea() {
  const std::wstring folder = kTempFolder;
  bool allGone = true;
  WIN32_FIND_DATAW entry;
  const qo::UniqueFindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &entry));
  // A missing temp folder is created instead, and the result is whether it now exists.
  if (!search.Valid()) return CreateFolders(folder);
  do {
    if (IsStagingEntry(entry.cFileName)) {
      allGone = RemoveForReset(folder + L"\\" + entry.cFileName) && allGone;
    }
  } while (FindNextFileW(search.Get(), &entry));
  return allGone;
}

bool ResetProductFolders() {
  // What the programs moved aside from a stranger's data folder goes too.
  bool allGone = RemoveEntriesStartingWith(L"C:\\ProgramData", L"Quelto Player_aside_");
  // Each name free again: a link left there whose target has gone shows nothing but takes it.
  for (const wchar_t* folder : {kDataFolder, kProgramFolderX86, kProgramFolder}) {
    // RemoveForReset comes first so that every folder is tried even after a failure.
    allGone = RemoveForReset(folder) && allGone;
    if (!FreeNameOfUnixLink(folder)) {
      std::printf("reset: the name %s stays taken\n", Narrow(folder).c_str());
      allGone = false;
    }
  }
  return allGone;
}

bool ResetRegistryKeys() {
  const bool userGone =
      DeleteRegistryKey(HKEY_CURRENT_USER, kUserKey) && DeleteRegistryKey(HKEY_CURRENT_USER, qo::kUserUninstallKeyW);
  const bool machineGone = DeleteRegistryKey(HKEY_LOCAL_MACHINE, kMachineKey);
  // The uninstall key's deletion comes first in the && so that it runs whatever happened to the
  // keys before it.
  return DeleteRegistryKey(HKEY_LOCAL_MACHINE, kUninstallKey) && userGone && machineGone;
}

namespace {

std::optional<std::wstring> LabelBelow(const wchar_t* key) {
  // Room for 80 characters including the terminator. A longer value makes RegGetValueW fail, which
  // is reported as no label, as is a value of any type but REG_SZ.
  wchar_t value[80] = {};
  DWORD bytes = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, key, qo::kDisplayVersionValueW, RRF_RT_REG_SZ, nullptr, value, &bytes) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(value);
}

}  // namespace

bool PutInstalledLabel(const std::wstring& version) {
  const std::string_view bytes(reinterpret_cast<const char*>(version.c_str()), (version.size() + 1) * sizeof(wchar_t));
  // Writes both keys. If the first write fails, the second is skipped.
  return SetRegistryValue(HKEY_CURRENT_USER, kUserKey, qo::kDisplayVersionValueW, REG_SZ, bytes) &&
         SetRegistryValue(HKEY_CURRENT_USER, qo::kUserUninstallKeyW, qo::kDisplayVersionValueW, REG_SZ, bytes);
}

std::optional<std::wstring> InstalledLabel() {
  return LabelBelow(kUserKey);
}

std::optional<std::wstring> UninstallLabel() {
  return LabelBelow(qo::kUserUninstallKeyW);
}

bool PutResumeCount(DWORD count) {
  return SetRegistryValue(HKEY_LOCAL_MACHINE, kMachineKey, L"ResumeCount", REG_DWORD,
                          std::string_view(reinterpret_cast<const char*>(&count), sizeof count));
}

std::optional<DWORD> ResumeCount() {
  DWORD count = 0;
  DWORD bytes = sizeof count;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kMachineKey, L"ResumeCount", RRF_RT_REG_DWORD, nullptr, &count, &bytes) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return count;
}

bool PutUpdaterRelaunchMark() {
  const DWORD mark = 1;
  return SetRegistryValue(HKEY_LOCAL_MACHINE, kMachineKey, L"UpdaterRelaunch", REG_DWORD,
                          std::string_view(reinterpret_cast<const char*>(&mark), sizeof mark));
}

bool UpdaterRelaunchMarked() {
  DWORD mark = 0;
  DWORD bytes = sizeof mark;
  // Marked only when the value exists as a DWORD and is exactly 1.
  return RegGetValueW(HKEY_LOCAL_MACHINE, kMachineKey, L"UpdaterRelaunch", RRF_RT_REG_DWORD, nullptr, &mark, &bytes) ==
             ERROR_SUCCESS &&
         mark == 1;
}

bool RecordStaging(const std::vector<std::string>& versions) {
  const qo::StagedTreeRecord recorded = qo::RecordStagedTree(versions);
  // The recorder's problem text goes to stderr, so a failing set-up shows why.
  if (!recorded.stored) std::fprintf(stderr, "staging not recorded: %s\n", recorded.problem.c_str());
  return recorded.stored;
}

bool EndProductProcesses() {
  bool allEnded = true;
  for (const wchar_t* image : {qo::kPlayerExeNameW, qo::kLauncherExeNameW, qo::kUpdaterExeNameW}) {
    for (DWORD id : ProcessIdsWithImagePath(image, true)) {
      // Never ends the test process itself, even when its image matches.
      if (id == GetCurrentProcessId()) continue;
      // PROCESS_TERMINATE and SYNCHRONIZE are what TerminateProcess and the wait need. A process
      // that cannot be opened is skipped and does not count as a failure.
      qo::UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
      if (!process.Valid()) continue;
      TerminateProcess(process.Get(), 1);
      // A process still running after the limit makes the result false.
      allEnded = WaitForSingleObject(process.Get(), WaitLimit(10000)) == WAIT_OBJECT_0 && allEnded;
    }
  }
  return allEnded;
}

bool ResetMachineState() {
  // Processes first: a running program may hold files open.
  bool clean = EndProductProcesses();
  // The reset comes first in each && so that it runs even when an earlier step failed.
  clean = ResetStagingArea() && clean;
  clean = ResetProductFolders() && clean;
  return ResetRegistryKeys() && clean;
}

}  // namespace qotest
