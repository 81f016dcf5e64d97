// The privilege step shows in the process token.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "common/files/debug_privilege.h"

namespace {

// Attributes of SeDebugPrivilege in the own token; 0 when the token does not hold it.
DWORD DebugPrivilegeAttributes() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return 0;
  DWORD size = 0;
  GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  DWORD attributes = 0;
  LUID debug{};
  if (size > 0 && GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size) &&
      LookupPrivilegeValueW(nullptr, SE_DEBUG_NAME, &debug)) {
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
      const LUID& luid = privileges->Privileges[i].Luid;
      if (luid.LowPart == debug.LowPart && luid.HighPart == debug.HighPart) {
        attributes = privileges->Privileges[i].Attributes;
      }
    }
  }
  CloseHandle(token);
  return attributes;
}

TEST(DebugPrivilege, IsEnabledInTheOwnToken) {
  qo::EnableDebugPrivilege();
  EXPECT_NE(DebugPrivilegeAttributes() & SE_PRIVILEGE_ENABLED, 0u);
}

}  // namespace
