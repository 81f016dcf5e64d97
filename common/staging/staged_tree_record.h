// Records a staging area made by hand as if the update client had staged it: for support
// people, the tests and the demo, who stage versions without a package. Used by the
// stagerecord command (tools/stagerecord).
#pragma once

#include <string>
#include <vector>

#include "common/staging/staging_record.h"

namespace qo {

struct StagedTreeRecord {
  bool stored = false;
  std::string problem;   // what went wrong, with the system error code, when not stored
  StagingRecord record;  // what was recorded
};

// Records `versions` (empty: the lines of C:\Windows\Temp\mz_versions.txt, read as the updater
// reads them) with every file below each version's two staged trees, each version's deletion
// list when there is one, and C:\Windows\Temp\Patchrun.exe when it is there; then stores the
// record (StoreStagingRecord). A text that is no version name, a file that cannot be read, a
// reparse point (junction, link) on the way to or inside a staged tree, or an updater copy that
// is not the installed updater (the first of the two program folders' that opens) stops it
// before anything is stored; the problem names the file.
StagedTreeRecord RecordStagedTree(const std::vector<std::string>& versions);

}  // namespace qo
