// The programs a version stages come from our publisher, or none of the version goes in: the
// launcher, the updater and the player run elevated or start so, and whoever serves the packages
// also writes the digests that vouch for them.
#include <windows.h>

#include "common/log/log.h"
#include "common/process/publisher_check.h"
#include "common/staging/staged_check.h"
#include "common/paths/staging_paths.h"
#include "common/text/text_convert.h"
#include "updater/src/staged_apply.h"
#include "updater/src/staged_files.h"

namespace qou {

StagedApply::ProgramsCheck StagedApply::CheckStagedPrograms(const std::string& version, std::string& why) {
  const qo::PublisherPin& pin = qo::PublisherPin::OfThisProgram();
  if (pin.IsOff()) {
    if (!m_publisherCheckOffLogged) WriteLog("[Updater] publisher check off, the updater is not signed\r\n");
    m_publisherCheckOffLogged = true;
    return ProgramsCheck::Ours;
  }
  const std::string versionFolder = qo::VersionFolderPath(version);
  for (const std::string& relative : m_record.record.FilePaths(version)) {
    if (!qo::IsPinnedProgram(relative)) continue;
    const std::wstring staged = qo::FromActiveCodePage(versionFolder) + L"\\" + qo::FromUtf8(relative);
    // Checked through the held file, whose bytes are the recorded ones: the merge later installs
    // only a file with those bytes.
    const qo::CheckedStagedFile checked = qo::CheckStagedFile(m_record.record, version, staged);
    // Put in place by an earlier run, which checked it then.
    if (checked.check == qo::StagedCheck::Missing) continue;
    const std::string narrow = qo::ToActiveCodePage(staged);
    if (checked.check == qo::StagedCheck::Unreadable) {
      WriteLogF("[Updater] version(%s) kept staged, its program cannot be checked now (%s): %s\r\n", version.c_str(),
                qo::StagedCheckText(checked.check), narrow.c_str());
      // Stays staged, recorded and listed; its counted files are not handled in this run.
      m_progress.FilesHandled(CountFiles(qo::FromActiveCodePage(versionFolder)));
      m_recordedLeft.insert(version);
      why = "its program cannot be checked now";
      return ProgramsCheck::HeldBack;
    }
    if (checked.check != qo::StagedCheck::Recorded) {
      WriteLogF("[Updater] version(%s) not applied, its program cannot be checked (%s): %s\r\n", version.c_str(),
                qo::StagedCheckText(checked.check), narrow.c_str());
      why = std::string("its program is ") + qo::StagedCheckText(checked.check) + ": " + narrow;
    } else if (const qo::PublisherResult publisher = pin.Judge(checked.file.Handle(), staged);
               !qo::Passes(publisher.verdict)) {
      WriteLogF("[Updater] version(%s) not applied, not our publisher's program (%s, code 0x%08X): %s\r\n",
                version.c_str(), qo::PublisherVerdictText(publisher.verdict), static_cast<unsigned>(publisher.code),
                narrow.c_str());
      why = std::string("not our publisher's program (") + qo::PublisherVerdictText(publisher.verdict) + "): " + narrow;
    } else {
      continue;
    }
    m_progress.FilesHandled(CountFiles(qo::FromActiveCodePage(versionFolder)));
    return ProgramsCheck::Refused;
  }
  return ProgramsCheck::Ours;
}

}  // namespace qou
