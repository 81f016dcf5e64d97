// Registry keys and value names the programs, the update client and the tests share.
#pragma once

namespace qo {

// The product's key: below HKEY_CURRENT_USER it holds the installed version ("DisplayVersion"),
// below HKEY_LOCAL_MACHINE the staging record's digest ("StagingRecord").
inline constexpr char kProductKey[] = "SOFTWARE\\OrvoSoft\\Quelto Player";
inline constexpr wchar_t kProductKeyW[] = L"SOFTWARE\\OrvoSoft\\Quelto Player";

// The product's entry in the installed programs: per user (written by the update client) and the
// 32-bit view's machine-wide entry, addressed by its explicit path (read only).
inline constexpr char kUserUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quelto Player";
inline constexpr wchar_t kUserUninstallKeyW[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quelto Player";
inline constexpr char kMachineUninstallKey[] =
    "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quelto Player";
inline constexpr wchar_t kMachineUninstallKeyW[] =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quelto Player";

// The installed version, a string value of the product key and of the uninstall entries.
inline constexpr char kDisplayVersionValue[] = "DisplayVersion";
inline constexpr wchar_t kDisplayVersionValueW[] = L"DisplayVersion";

// Below HKEY_LOCAL_MACHINE, which only administrators may write: the SHA-256 of the staging
// record's bytes as 64 lower-case hex digits (REG_SZ).
inline constexpr const char* kStagingRecordKey = kProductKey;
inline constexpr const wchar_t* kStagingRecordKeyW = kProductKeyW;
inline constexpr char kStagingRecordValue[] = "StagingRecord";
inline constexpr wchar_t kStagingRecordValueW[] = L"StagingRecord";

// Below HKEY_LOCAL_MACHINE, beside the record's digest: while an update handed to the updater is
// unfinished, the number of times the launcher has resumed it (REG_DWORD). Local users cannot
// write it, so a resume is never set off by a file anyone could create.
inline constexpr const wchar_t* kResumeCountKeyW = kProductKeyW;
inline constexpr wchar_t kResumeCountValueW[] = L"ResumeCount";
// Beside it: set (REG_DWORD 1) by the updater just before it starts the launcher again, taken
// by that launcher: the updater has just done what it could, so the launcher does not hand the
// same leftovers straight back to it.
inline constexpr wchar_t kUpdaterRelaunchValueW[] = L"UpdaterRelaunch";
// Beside it, while resumes pause (common/staging/resume_count.h): the starts skipped since the last
// resume (REG_DWORD) and what the launcher's probe saw of the pending files then (REG_QWORD).
inline constexpr wchar_t kResumeSkipsValueW[] = L"ResumeSkips";
inline constexpr wchar_t kResumeFingerprintValueW[] = L"ResumeFingerprint";

// Below HKEY_LOCAL_MACHINE: the machine identifier the update server knows the computer by.
inline constexpr char kMachineIdKey[] = "SOFTWARE\\Microsoft\\SQMClient";
inline constexpr char kMachineIdValue[] = "MachineId";

}  // namespace qo
