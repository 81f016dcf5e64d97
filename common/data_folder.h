// The data folder C:\ProgramData\Quelto Player and its folders, guarded. The programs create them
// with SYSTEM and Administrators full control and Users read and execute, not inheriting what
// C:\ProgramData grants (users may create folders there). A data folder that already exists is
// judged from its descriptor (folder_trust.h): one owned by another account is never written
// through, logs included; one that others may write in gets the programs' DACL again.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "common/folder_trust.h"

namespace qo {

// Creates the folder (one level) with the programs' DACL; false with the system error code in
// GetLastError(), ERROR_ALREADY_EXISTS when something has the name.
bool CreateProtectedFolder(const std::wstring& path);

// Judges the folder at `path` (a link there is judged as the link itself and then as what it
// leads to); a folder open to others gets the programs' DACL, through the handle, and is then
// trusted. A folder that cannot be read is judged ForeignOwner.
FolderTrust SecureFolder(const std::wstring& path);

// Creates what is missing of the data folder and the named folders in it, then judges the data
// folder itself, once per process; later calls return the same judgement.
FolderTrust PrepareDataFolder(const char* const* subFolders, std::size_t count);
// The judgement of PrepareDataFolder, made on first use when nobody prepared the folder.
FolderTrust DataFolderTrust();
// True when the programs may write through the data folder.
inline bool DataFolderWritable() {
  return DataFolderTrust() == FolderTrust::Trusted;
}

}  // namespace qo
