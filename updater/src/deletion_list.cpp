// The deletion list of one staged version: the files that version retires.
#include <cstdio>

#include "common/log.h"
#include "common/staged_check.h"
#include "common/staging_paths.h"
#include "common/text_convert.h"
#include "updater/rules/deletion_entry.h"
#include "updater/src/staged_apply.h"
#include "updater/src/staged_files.h"
#include "updater/src/step_seam.h"

namespace qou {

std::string StagedApply::StagerFromHere(const std::string& entry) const {
  const std::string staged = StagedPathOfListedEntry(entry);
  if (staged.empty()) return {};
  const std::string recorded = qo::ToUtf8(qo::FromActiveCodePage(staged));
  for (const std::string& version : RecordedFrom(m_applyingVersion)) {
    if (m_record.record.FileDigest(version, recorded)) return version;
  }
  return {};
}

void StagedApply::ApplyDeletionList(const std::string& version) {
  const std::string listPath = qo::DeletionListPath(version);
  std::printf(" delete_files:%s\r\n", listPath.c_str());
  // The lines come from the same bytes whose digest was checked.
  const qo::CheckedDeletionList list = qo::CheckDeletionList(m_record.record, version);
  if (list.check == qo::StagedCheck::Missing) {
    std::printf(" no such file(%s) \r\n", listPath.c_str());
    return;
  }
  if (list.check != qo::StagedCheck::Recorded) {
    WriteLogF("[Updater] deletion list %s, not applied (%s)\r\n", qo::StagedCheckText(list.check), listPath.c_str());
    return;
  }
  for (const std::string& line : list.lines) {
    std::printf("file: %s\r\n", line.c_str());
    if (line.empty()) continue;
    if (const std::string stager = StagerFromHere(line); !stager.empty()) {
      // Replaced in one step when that version's copy is put in place.
      WriteLogF(" remove: %s skipped, version(%s) stages it\r\n", line.c_str(), stager.c_str());
      WriteLogF("delete [%s]\r\n", line.c_str());
      continue;
    }
    const std::string target = RemoveListedFile(line);
    WriteLogF("delete [%s]\r\n", line.c_str());
    // Retired by this version: an older version's staged copy must not bring it back.
    if (!target.empty()) m_leftovers.DropOlder(qo::FromActiveCodePage(target));
  }
  std::remove(listPath.c_str());
  PassFileStep();
}

}  // namespace qou
