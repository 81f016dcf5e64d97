#include "staged_versions.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

#include "common/log.h"
#include "common/resume_count.h"
#include "common/staging_paths.h"
#include "common/text_convert.h"
#include "common/win_handle.h"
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

void BackUpStagedVersions() {
  // A new update run begins: whatever was left of an earlier one is no longer resumed.
  qo::RemoveResumeCount();
  WriteLogF("[Query]  START => %s\r\n", qo::kTempFolder);
  ForEachVersionFolder([](const wchar_t* name) {
    const std::string folder = std::string(qo::kTempFolder) + "\\" + qo::ToThreadCodePage(name);
    const std::string backup = folder + qo::kBackupSuffix;
    if (std::rename(folder.c_str(), backup.c_str()) == 0) {
      WriteLogF("[Garbage] dir(%s) is replaced\r\n", backup.c_str());
    } else {
      WriteLogF("[Garbage]--- dir(%s) is replace FAIL (%d)\r\n", backup.c_str(), static_cast<int>(::GetLastError()));
    }
  });
  WriteLog("[Query] .... END\r\n");
}

}  // namespace qol
