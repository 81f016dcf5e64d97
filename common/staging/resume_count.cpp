/*
 * Keeps the resume state as values under one HKLM key: the count, the skipped starts and the
 * updater's relaunch mark as DWORDs, the fingerprint as a QWORD. Writers create the key when it is
 * missing, removals treat an absent value as done, and readers turn an absent or wrongly typed
 * value into nothing or a default. Each write and removal reports the registry status, 0 on
 * success.
 */
#include "common/staging/resume_count.h"

#include <windows.h>

#include "common/base/registry_keys.h"
#include "common/base/win_handle.h"

namespace qo {

std::optional<int> ReadResumeCount() {
  DWORD count = 0;
  DWORD bytes = sizeof count;
  // RRF_RT_REG_DWORD makes a value of any other type fail the read, which yields nothing.
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kResumeCountKeyW, kResumeCountValueW, RRF_RT_REG_DWORD, nullptr, &count,
                   &bytes) != ERROR_SUCCESS)
    return std::nullopt;
  // Far beyond any pause already: no overflow on the next count.
  constexpr DWORD kHighest = 1000;
  // Example: a stored 4294967295 reads as 1000, so the int is never negative.
  return static_cast<int>(count > kHighest ? kHighest : count);
}

namespace {

unsigned long WriteDword(const wchar_t* name, DWORD value) {
  UniqueRegKey key;
  LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kResumeCountKeyW, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                   key.Receive(), nullptr);
  if (status != ERROR_SUCCESS) return static_cast<unsigned long>(status);
  status = RegSetValueExW(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  return static_cast<unsigned long>(status);
}

unsigned long RemoveValue(const wchar_t* name) {
  const LSTATUS status = RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kResumeCountKeyW, name);
  // ERROR_FILE_NOT_FOUND maps to 0, so removing twice, or removing what never was, succeeds.
  return status == ERROR_FILE_NOT_FOUND ? 0 : static_cast<unsigned long>(status);
}

}  // namespace

unsigned long WriteResumeCount(int count) {
  return WriteDword(kResumeCountValueW, static_cast<DWORD>(count));
}

unsigned long RemoveResumeCount() {
  // The pause values go first and their status is dropped; only the count's removal is reported.
  RemoveValue(kResumeSkipsValueW);
  RemoveValue(kResumeFingerprintValueW);
  return RemoveValue(kResumeCountValueW);
}

ResumePause ReadResumePause() {
  ResumePause pause;
  DWORD skipped = 0;
  DWORD bytes = sizeof skipped;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kResumeCountKeyW, kResumeSkipsValueW, RRF_RT_REG_DWORD, nullptr, &skipped,
                   &bytes) == ERROR_SUCCESS)
    pause.skipped = static_cast<int>(skipped > 1000 ? 1000 : skipped);
  ULONGLONG fingerprint = 0;
  bytes = sizeof fingerprint;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kResumeCountKeyW, kResumeFingerprintValueW, RRF_RT_REG_QWORD, nullptr,
                   &fingerprint, &bytes) == ERROR_SUCCESS)
    pause.fingerprint = fingerprint;
  return pause;
}

unsigned long WriteResumePause(const ResumePause& pause) {
  // A failed skips write returns before the fingerprint is touched.
  if (const unsigned long error = WriteDword(kResumeSkipsValueW, static_cast<DWORD>(pause.skipped))) return error;
  // No fingerprint removes any stored one, so a later read cannot see a stale one.
  if (!pause.fingerprint) return RemoveValue(kResumeFingerprintValueW);
  UniqueRegKey key;
  LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kResumeCountKeyW, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                   key.Receive(), nullptr);
  if (status != ERROR_SUCCESS) return static_cast<unsigned long>(status);
  const ULONGLONG value = *pause.fingerprint;
  status = RegSetValueExW(key.Get(), kResumeFingerprintValueW, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value);
  return static_cast<unsigned long>(status);
}

unsigned long MarkUpdaterRelaunch() {
  return WriteDword(kUpdaterRelaunchValueW, 1);
}

bool TakeUpdaterRelaunch() {
  DWORD mark = 0;
  DWORD bytes = sizeof mark;
  const bool marked = RegGetValueW(HKEY_LOCAL_MACHINE, kResumeCountKeyW, kUpdaterRelaunchValueW, RRF_RT_REG_DWORD,
                                   nullptr, &mark, &bytes) == ERROR_SUCCESS &&
                      mark != 0;
  // Removed whatever was read, so a zero or wrongly typed mark goes too; the removal status is
  // ignored.
  RemoveValue(kUpdaterRelaunchValueW);
  return marked;
}

}  // namespace qo
