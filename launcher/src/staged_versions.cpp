#include "staged_versions.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "common/staging/resume_count.h"
#include "common/paths/staging_paths.h"
#include "common/text/text_convert.h"
#include "common/base/win_handle.h"
#include "unfinished_update.h"
#include "version_folder_rule.h"

namespace qol {

namespace {

// Calls visit with the name of every version folder directly in the staging root.
void ForEachVersionFolder(const std::function<void(const wchar_t*)>& visit) {
  const std::wstring pattern = std::wstring(qo::kTempFolderW) + L"\\*.*";
  WIN32_FIND_DATAW entry{};
  qo::UniqueFindHandle find(::FindFirstFileW(pattern.c_str(), &entry));
  if (!find.Valid()) return;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsVersionFolderName(entry.cFileName))
      visit(entry.cFileName);
  } while (::FindNextFileW(find.Get(), &entry));
}

}  // namespace

int CountStagedVersions() {
  int count = 0;
  ForEachVersionFolder([&](const wchar_t*) { ++count; });
  return count;
}

int BackUpStagedVersions() {
  // What an update handed over left unfinished stays for the new run to carry on; anything else
  // is moved aside, and without such leftovers the resume count of an earlier update ends. With
  // them, it starts again: resumes the old leftovers spent are not the new versions'.
  const std::vector<std::string> unfinished = UnfinishedVersions();
  if (unfinished.empty()) {
    qo::RemoveResumeCount();
  } else if (qo::ReadResumeCount()) {
    qo::WriteResumeCount(0);
    qo::WriteResumePause({});
  }
  WriteLogF("[Query]  START => %s\r\n", qo::kTempFolder);
  int kept = 0;
  ForEachVersionFolder([&unfinished, &kept](const wchar_t* name) {
    const std::string version = qo::ToThreadCodePage(name);
    const std::string folder = std::string(qo::kTempFolder) + "\\" + version;
    if (std::find(unfinished.begin(), unfinished.end(), version) != unfinished.end()) {
      WriteLogF("[Garbage] dir(%s) is kept, an unfinished update\r\n", folder.c_str());
      ++kept;
      return;
    }
    const std::string backup = folder + qo::kBackupSuffix;
    if (std::rename(folder.c_str(), backup.c_str()) == 0) {
      WriteLogF("[Garbage] dir(%s) is replaced\r\n", backup.c_str());
    } else {
      WriteLogF("[Garbage]--- dir(%s) is replace FAIL (%d)\r\n", backup.c_str(), static_cast<int>(::GetLastError()));
    }
  });
  WriteLog("[Query] .... END\r\n");
  return kept;
}

}  // namespace qol
