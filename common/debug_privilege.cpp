/*
 * Turns on SeDebugPrivilege in the current process token; each failure returns quietly and leaves
 * the token as it was.
 */
#include "common/debug_privilege.h"

#include <windows.h>

#include "common/win_handle.h"

namespace qo {

void EnableDebugPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
  const UniqueHandle tokenOwner(token);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueW(nullptr, SE_DEBUG_NAME, &privileges.Privileges[0].Luid)) return;
  // No result is checked: a token that lacks the privilege simply keeps it disabled.
  AdjustTokenPrivileges(token, FALSE, &privileges, sizeof privileges, nullptr, nullptr);
}

}  // namespace qo
