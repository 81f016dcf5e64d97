/*
 * Enables a named privilege in the process token, with SeDebugPrivilege as one use; every failure
 * returns quietly.
 */
#include "common/files/debug_privilege.h"

#include <windows.h>

#include "common/base/win_handle.h"

namespace qo {

void EnablePrivilege(const wchar_t* name) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
  const UniqueHandle tokenOwner(token);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid)) return;
  // No result is checked: a privilege the token lacks simply stays disabled.
  AdjustTokenPrivileges(token, FALSE, &privileges, sizeof privileges, nullptr, nullptr);
}

void EnableDebugPrivilege() {
  EnablePrivilege(SE_DEBUG_NAME);
}

}  // namespace qo
