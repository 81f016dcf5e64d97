// The deletion list of one staged version: the files that version retires.
#include <sys/stat.h>

#include <cstdio>

#include "common/log.h"
#include "common/staging_paths.h"
#include "updater/src/qoupdater_dlg.h"
#include "updater/src/staged_files.h"
#include "updater/src/step_seam.h"
#include "updater/src/text_convert.h"

void CqoupdaterDlg::ApplyDeletionList(const std::string& version) {
  const std::string listPath = qo::DeletionListPath(version);
  std::printf(" delete_files:%s\r\n", listPath.c_str());
  struct _stat status;
  if (_stat(listPath.c_str(), &status) != 0) {
    std::printf(" no such file(%s) \r\n", listPath.c_str());
    return;
  }
  {
    qo::MarkerLineReader list(listPath.c_str());
    std::string line;
    while (list.Next(line)) {
      std::printf("file: %s\r\n", line.c_str());
      if (line.empty()) continue;
      const std::string target = RemoveListedFile(line);
      WriteLogF("delete [%s]\r\n", line.c_str());
      // Retired by this version: an older version's staged copy must not bring it back.
      if (!target.empty()) m_leftovers.DropOlder(FromActiveCodePage(target));
    }
  }
  std::remove(listPath.c_str());
  PassFileStep();
}
