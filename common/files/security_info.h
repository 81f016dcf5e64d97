// Owners and DACLs of files and folders, read and set through a handle the caller holds; the
// decisions are the plain rules of folder_trust.h.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "common/files/folder_trust.h"

namespace qo {

// The SID text of the account this process runs as; "" when it cannot be read.
const std::string& ProgramAccountSid();

// Owner and DACL of the entry behind `handle` (opened with READ_CONTROL); nothing on failure.
std::optional<FolderSecurity> ReadSecurity(HANDLE handle);

// SYSTEM and Administrators full control, Users read and execute, not inherited from above. The
// handle needs WRITE_DAC.
bool SetProtectedDacl(HANDLE handle);

// Makes Administrators the owner and sets the protected DACL (needs WRITE_OWNER and WRITE_DAC,
// which SeTakeOwnershipPrivilege grants an administrator on anything).
bool TakeBack(HANDLE handle);

// The protected DACL as a descriptor for CreateDirectory; freed with LocalFree.
PSECURITY_DESCRIPTOR NewProtectedDescriptor();

}  // namespace qo
