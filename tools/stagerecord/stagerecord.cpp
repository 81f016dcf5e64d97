// stagerecord: records a staging area made by hand as if the update client had staged it, so
// that the launcher and the updater act on it. Run as administrator (it writes below
// HKEY_LOCAL_MACHINE):
//
//   stagerecord                 the versions listed in C:\Windows\Temp\mz_versions.txt
//   stagerecord 1.1.3.3 ...     the versions named
//   stagerecord --status        prints the update state for support and changes nothing
//
// Prints what it recorded; exit code 0 when the record is stored (or the state printed), 1 when
// not, 2 for a wrong call.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/process/dll_search.h"
#include "common/files/sha256.h"
#include "common/staging/staged_tree_record.h"
#include "common/staging/update_status.h"
#include "common/paths/staging_paths.h"

namespace {

constexpr char kUsage[] =
    "usage: stagerecord [VERSION ...]\n"
    "       stagerecord --status\n"
    "Records the staged versions in C:\\Windows\\Temp (those of mz_versions.txt, or the ones named),\n"
    "their deletion lists and Patchrun.exe, as if the update client had staged them.\n"
    "Refuses junctions and links in the staged trees, and a Patchrun.exe that is not the installed one.\n"
    "--status prints the installed version, the record's trust, what each recorded version still has\n"
    "to place or retire, and the resumes, and changes nothing.\n";

void PrintRecord(const qo::StagingRecord& record) {
  for (const std::string& version : record.Versions()) {
    std::printf("version %s: %u files%s\n", version.c_str(), static_cast<unsigned>(record.FileCount(version)),
                record.DeletionListDigest(version) ? ", deletion list" : "");
  }
  if (const auto updater = record.UpdaterDigest()) {
    std::printf("updater copy %s\n", qo::DigestHex(*updater).c_str());
  }
  std::printf("stored in %s\n", qo::kStagingRecordFile);
}

}  // namespace

int main(int argc, char** argv) {
  // Run as administrator, often from a folder that others may write.
  if (const unsigned long error = qo::RestrictDllSearch())
    std::fprintf(stderr, "stagerecord: SetDefaultDllDirectories failed (%lu)\n", error);
  if (argc == 2 && std::strcmp(argv[1], "--status") == 0) {
    std::fputs(qo::UpdateStatusText().c_str(), stdout);
    return 0;
  }
  std::vector<std::string> versions;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argv[i][0] == '-') {
      std::fputs(kUsage, stderr);
      return 2;
    }
    versions.emplace_back(argv[i]);
  }
  const qo::StagedTreeRecord result = qo::RecordStagedTree(versions);
  if (!result.stored) {
    std::fprintf(stderr, "stagerecord: %s; nothing stored\n", result.problem.c_str());
    return 1;
  }
  PrintRecord(result.record);
  return 0;
}
