// File-system helpers of the staged-update steps that need no dialog state.
#pragma once

#include <string>

#include "updater/rules/held_retry.h"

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

struct ListedFileRemoval {
  std::string target;  // the path whose removal was tried; "" for an ignored or refused entry
  bool held = false;   // still held by another program when the run's budget for waiting ran out
  bool removed = false;
};

// Removes one file named by a deletion-list entry, below the program folder or the data folder,
// waiting within `backOff` while another program holds it. Entries that would leave their folder
// are refused and logged like a failed removal.
ListedFileRemoval RemoveListedFile(const std::string& entry, HeldFileBackOff& backOff);

}  // namespace qou
