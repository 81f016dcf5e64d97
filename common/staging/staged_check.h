// The updater's checks before it acts on the staging area: a staged file or a deletion list is
// used only when the trusted staging record (LoadStagingRecord) names it and its content has the
// recorded SHA-256. The file stays held from the check to its use, so that nobody can change it
// in between.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/files/folder_trust.h"
#include "common/files/held_file.h"
#include "common/staging/staging_record.h"

namespace qo {

enum class StagedCheck {
  Recorded,     // named by the record, content as recorded
  NotRecorded,  // the record does not name it
  Altered,      // named, but the content differs
  Unreadable,   // named, but it cannot be held or read (someone holds it open for writing)
  Missing,      // named, but not there
};

// "recorded", "not recorded", "altered", "unreadable", "missing": for log lines.
const char* StagedCheckText(StagedCheck check);

// The version folder itself, opened as itself: Missing (nothing, or not a folder) or how far it
// is the stager's (folder_trust.h). Nothing of a stranger's folder is read, placed or deleted.
struct VersionFolderCheck {
  bool present = false;
  StagedEntryTrust trust = StagedEntryTrust::Stagers;
};
VersionFolderCheck CheckVersionFolder(const std::string& version);

struct CheckedStagedFile {
  StagedCheck check = StagedCheck::NotRecorded;
  HeldFile file;  // held for reading and moving (HeldFile::MoveTo) when Recorded, else closed
  // Unreadable: the system error code of the failed open (32 while another program holds it),
  // 0 when it opened but could not be read.
  unsigned long openError = 0;
};

// A file found below C:\Windows\Temp\<version>\ (its full path, either letter case).
CheckedStagedFile CheckStagedFile(const StagingRecord& record, std::string_view version,
                                  const std::wstring& stagedPath);

struct CheckedDeletionList {
  StagedCheck check = StagedCheck::NotRecorded;
  std::vector<std::string> lines;  // when Recorded: the lines as MarkerLineReader reads them
  unsigned long openError = 0;     // as for a staged file
};

// The version's deletion list, C:\Windows\Temp\mz_<version>_deletes.txt: read once, and its
// lines given only when those bytes are the recorded ones.
CheckedDeletionList CheckDeletionList(const StagingRecord& record, std::string_view version);

// The version's deletion-list entries (UTF-8): as the record keeps them, or else as its recorded
// list file holds them; empty when neither can be had.
std::vector<std::string> RecordedDeletionEntries(const StagingRecord& record, const std::string& version);

}  // namespace qo
