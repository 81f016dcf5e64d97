// The deletion list of one staged version: the files that version retires.
#include <sys/stat.h>

#include <cstdio>

#include "common/log.h"
#include "common/staging_paths.h"
#include "updater/src/qoupdater_dlg.h"
#include "updater/src/staged_files.h"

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
      RemoveListedFile(line);
      WriteLogF("delete [%s]\r\n", line.c_str());
    }
  }
  std::remove(listPath.c_str());
}
