// The deletion list of one staged version: the files that version retires.
#include <windows.h>

#include <cstdio>

#include "common/log/log.h"
#include "common/staging/staged_check.h"
#include "common/paths/staging_paths.h"
#include "common/text/text_convert.h"
#include "updater/rules/deletion_entry.h"
#include "updater/src/apply_steps.h"
#include "updater/src/file_placement.h"
#include "updater/src/staged_apply.h"
#include "updater/src/staged_files.h"

namespace qou {

bool StagedApply::RemoveRetiredFiles(const std::vector<std::string>& lines) {
  bool heldLeft = false;
  for (const std::string& line : lines) {
    std::printf("file: %s\r\n", line.c_str());
    if (line.empty()) continue;
    if (const std::string entry = qo::ToUtf8(qo::FromActiveCodePage(line)); !m_target.RetiresNow(entry)) {
      // Replaced in one step when that version's copy is put in place.
      const PathTarget* stager = m_target.Of(UpdateTarget::KeyOfEntry(entry));
      WriteLogF(" remove: %s skipped, version(%s) stages it\r\n", line.c_str(), stager->version.c_str());
      WriteLogF("delete [%s]\r\n", line.c_str());
      continue;
    }
    const ListedFileRemoval removal = RemoveListedFile(line, m_heldFileBackOff);
    WriteLogF("delete [%s]\r\n", line.c_str());
    heldLeft = heldLeft || removal.held;
    if (removal.removed) NoteProgress();
    TheApplySteps().FileStepDone();
    // Retired by this version: an older version's staged copy must not bring it back.
    if (!removal.target.empty()) m_leftovers.DropOlder(qo::FromActiveCodePage(removal.target));
  }
  return heldLeft;
}

void StagedApply::ApplyDeletionList(const std::string& version) {
  const std::string listPath = qo::DeletionListPath(version);
  std::printf(" delete_files:%s\r\n", listPath.c_str());
  // The lines come from the same bytes whose digest was checked. A list another program holds
  // open is waited for like any held file.
  LoggedHeldWait wait;
  HeldFileRetry retry(m_heldFileBackOff, wait);
  qo::CheckedDeletionList list;
  retry.Run([&] {
    list = qo::CheckDeletionList(m_record.record, version);
    return list.check == qo::StagedCheck::Unreadable ? list.openError : 0ul;
  });
  const auto recorded = m_record.record.RetiredEntries(version);
  if (list.check == qo::StagedCheck::Missing) {
    std::printf(" no such file(%s) \r\n", listPath.c_str());
    // Applied once already and removed: what the record names is still retired, so a file an
    // earlier version's copy brought back since goes again.
    if (!recorded) return;
  } else if (list.check == qo::StagedCheck::Unreadable && recorded) {
    // The record names every entry: a program holding the list file stops only its removal.
    WriteLogF("[Updater] deletion list unreadable, the recorded entries applied (%s)\r\n", listPath.c_str());
    m_listsLeft.insert(version);
  } else if (list.check != qo::StagedCheck::Recorded) {
    WriteLogF("[Updater] deletion list %s, not applied (%s)\r\n", qo::StagedCheckText(list.check), listPath.c_str());
    // Still the recorded list: kept, with its version, for a run that can read it.
    if (list.check == qo::StagedCheck::Unreadable) m_listsLeft.insert(version);
    return;
  }
  if (list.check != qo::StagedCheck::Recorded) {
    for (const std::string& entry : *recorded)
      list.lines.push_back(qo::ToActiveCodePage(qo::FromUtf8(entry)));
  }
  const bool heldLeft = RemoveRetiredFiles(list.lines);
  if (heldLeft) {
    // Applied again by a later run; what is gone by then gives "not found", which is fine.
    WriteLogF("[Updater] deletion list kept, a listed file is in use (%s)\r\n", listPath.c_str());
    m_listsLeft.insert(version);
    return;
  }
  // Recorded before the list goes: an earlier version's copy of a retired file is dropped from now on.
  if (!m_record.record.IsRetired(version) &&
      !RecordMark([&](qo::StagingRecord& record) { record.MarkRetired(version); }, "deletion list applied")) {
    m_listsLeft.insert(version);
    return;
  }
  if (list.check != qo::StagedCheck::Recorded) return;
  if (!DeleteFileW(qo::FromActiveCodePage(listPath).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    // Read, but held by another program: kept with its version, for a run that can remove it.
    WriteLogF("[Updater] deletion list not removed, kept for a later run (%s) reason(%d)\r\n", listPath.c_str(),
              static_cast<int>(GetLastError()));
    m_listsLeft.insert(version);
  }
  TheApplySteps().FileStepDone();
}

}  // namespace qou
