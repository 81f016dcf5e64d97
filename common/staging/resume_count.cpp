#include "common/staging/resume_count.h"

#include <windows.h>

#include "common/base/registry_keys.h"
#include "common/base/win_handle.h"

namespace qo {

std::optional<int> ReadResumeCount() {
  DWORD count = 0;
  DWORD bytes = sizeof count;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kResumeCountKeyW, kResumeCountValueW, RRF_RT_REG_DWORD, nullptr, &count,
                   &bytes) != ERROR_SUCCESS)
    return std::nullopt;
  // Far beyond the limit already: no overflow on the next count.
  return count > static_cast<DWORD>(kResumeLimit) ? kResumeLimit : static_cast<int>(count);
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
  return status == ERROR_FILE_NOT_FOUND ? 0 : static_cast<unsigned long>(status);
}

}  // namespace

unsigned long WriteResumeCount(int count) {
  return WriteDword(kResumeCountValueW, static_cast<DWORD>(count));
}

unsigned long RemoveResumeCount() {
  return RemoveValue(kResumeCountValueW);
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
  RemoveValue(kUpdaterRelaunchValueW);
  return marked;
}

}  // namespace qo
