// The data folder C:\ProgramData\Quelto Player and its folders, guarded. Users may create
// folders in C:\ProgramData and own what they create, and the elevated programs and player write
// logs and load code there. So before anything elevated writes there, what is found is judged
// (folder_trust.h): a link, or an entry another account owns, is moved aside unentered (a folder
// that cannot be moved is taken back); one that others may write in gets the programs' DACL again;
// what is missing is created closed to users. Below the folders of logs and code, everything is
// judged so.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "common/files/folder_trust.h"

namespace qo {

// Creates the folder (one level) with the programs' DACL; false with the system error code in
// GetLastError(), ERROR_ALREADY_EXISTS when something has the name.
bool CreateProtectedFolder(const std::wstring& path);

// Makes `path` a folder of the programs: creates it, or judges what has the name and keeps it,
// closes it, takes it back or moves it aside and creates it anew. Trusted when the programs may
// write through it now; each step taken is noted (TakeDataFolderNotes).
FolderTrust GuardFolder(const std::wstring& path);
// The same for a folder the update installs into: one another account owns is taken back in place
// (owned and closed again), so that what an earlier update installed in it stays installed, and
// the files and links a stranger put in it are moved aside.
FolderTrust GuardInstalledFolder(const std::wstring& path);

// Guards the data folder and the named folders in it, and everything below the folders of logs
// and code, once per process; later calls return the same judgement.
FolderTrust PrepareDataFolder(const char* const* subFolders, std::size_t count);
// The judgement of PrepareDataFolder, made on first use when nobody prepared the folder.
FolderTrust DataFolderTrust();
// True when the programs may write through the data folder.
inline bool DataFolderWritable() {
  return DataFolderTrust() == FolderTrust::Trusted;
}

// What the guarding moved aside, took back or closed, as log lines ending in "\r\n", since the
// last call: the log itself lives in the guarded folder, so the caller logs them afterwards.
std::vector<std::string> TakeDataFolderNotes();

}  // namespace qo
