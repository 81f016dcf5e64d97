/*
 * Helpers that work on the disk without dialog state: a recursive file count that skips junctions
 * and links, existence checks, choosing the installed program folder, toggling the runtime
 * folder's hidden bit, and removing one deletion-list entry. That removal asks PlanListedRemoval
 * which of the two product folders the entry falls in, then deletes only inside that folder,
 * retrying while another program holds the file.
 */
#include "updater/src/staged_files.h"

#include <windows.h>

#include <cstdio>

#include "common/files/contained_removal.h"
#include "common/files/data_folder.h"
#include "common/log/log.h"
#include "common/text/text_convert.h"
#include "common/paths/staging_paths.h"
#include "updater/rules/deletion_entry.h"
#include "updater/src/apply_steps.h"
#include "updater/src/file_placement.h"
#include "common/files/directory_listing.h"

namespace qou {

int CountFiles(const std::wstring& directory) {
  int count = 0;
  const qo::DirectoryListing listing(directory);
  for (const WIN32_FIND_DATAW& entry : listing.Entries()) {
    // Junctions and links are not part of the staged tree: not entered, not counted.
    if (qo::IsReparseEntry(entry)) continue;
    // Each plain subfolder adds its own recursive count: a folder with two files and a subfolder
    // holding three gives 5.
    if (qo::IsDirectoryEntry(entry))
      count += CountFiles(directory + L"\\" + entry.cFileName);
    else
      ++count;
  }
  return count;
}

bool PathExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool PathExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string LocateProgramFolder() {
  // The x86 folder is checked first, so it wins when both exist; an empty result makes
  // ApplyStagedVersion skip the deletion list.
  if (PathExists(std::string(qo::kProgramFolderX86))) return qo::kProgramFolderX86;
  if (PathExists(std::string(qo::kProgramFolder))) return qo::kProgramFolder;
  return {};
}

void SetRuntimeFolderHidden(bool hidden) {
  if (!qo::DataFolderWritable()) return;
  const DWORD attributes = GetFileAttributesA(qo::kRuntimeFolder);
  // A missing folder has no attributes to write back.
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // Only the hidden bit changes; every other attribute is written back as it was read.
  const DWORD wanted = hidden ? (attributes | FILE_ATTRIBUTE_HIDDEN) : (attributes & ~FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesA(qo::kRuntimeFolder, wanted);
}

ListedFileRemoval RemoveListedFile(const std::string& entry, HeldFileBackOff& backOff) {
  const std::string programFolder = LocateProgramFolder();
  const ListedRemoval removal = PlanListedRemoval(entry, programFolder, qo::kDataFolder);
  if (removal.folder == ListedFolder::None) return {};
  // The list is outside input and the updater runs elevated: nothing outside the two
  // product folders is ever deleted on its say, not even through a link below them.
  const std::string& folder = removal.folder == ListedFolder::Program ? programFolder : std::string(qo::kDataFolder);
  // A data entry is also refused while the data folder is not writable, and then nothing is
  // attempted.
  const bool refused = removal.refused || (removal.folder == ListedFolder::Data && !qo::DataFolderWritable());
  DWORD error = 0;
  if (!refused) {
    LoggedHeldWait wait;
    HeldFileRetry retry(backOff, wait);
    error = retry.Run([&] {
      return qo::RemoveInside(qo::FromActiveCodePage(folder), qo::FromActiveCodePage(removal.target),
                              qo::EntryKind::File);
    });
  }
  // Any refusal or removal error logs -1, a removal 0; the console line shows the result only for
  // data entries.
  const int result = refused || error != 0 ? -1 : 0;
  if (removal.folder == ListedFolder::Program)
    std::printf(" remove: %s\r\n", removal.target.c_str());
  else
    std::printf(" remove: %s, result(%d)\r\n", removal.target.c_str(), result);
  WriteLogF(" remove: %s, result(%d)\r\n", removal.target.c_str(), result);
  if (refused) return {};
  // A refused entry returns an empty target; otherwise held comes from the last error and removed
  // only from a zero error.
  return {removal.target, IsHeldFileError(error), error == 0};
}

}  // namespace qou
