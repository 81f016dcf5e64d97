// Enables SeDebugPrivilege in the own process token so that other users' processes can be
// terminated. Every result is ignored: without the privilege the termination that follows
// simply fails or succeeds on its own.
#pragma once

namespace qo {

void EnableDebugPrivilege();

// The same for any privilege the administrator's token holds (SE_TAKE_OWNERSHIP_NAME, ...).
void EnablePrivilege(const wchar_t* name);

}  // namespace qo
