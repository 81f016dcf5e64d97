// File-system helpers of the staged-update steps that need no dialog state.
#pragma once

#include <string>

namespace qou {

// Files (not directories) anywhere below `directory`; 0 when it cannot be listed. Reparse
// points are neither entered nor counted.
int CountFiles(const std::wstring& directory);

// "C:\Program Files (x86)\Quelto Player" when it exists, else "C:\Program Files\Quelto Player"
// when that exists, else "".
std::string LocateProgramFolder();

// True when the path names anything (a file-status query).
bool PathExists(const std::string& path);
bool PathExists(const std::wstring& path);

// Clears or sets the hidden attribute of the data folder's "runtime" folder.
void SetRuntimeFolderHidden(bool hidden);

// Removes one file named by a deletion-list entry, below the program folder or the data folder.
// Entries that would leave their folder are refused and logged like a failed removal. Returns
// the path whose removal was tried ("" for an ignored or refused entry).
std::string RemoveListedFile(const std::string& entry);

}  // namespace qou
