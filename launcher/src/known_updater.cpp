/*
 * Decides whether an updater digest is known by comparing it first with the digest in a trusted
 * staging record, then with the digest of the installed updater.
 */
#include "known_updater.h"

#include <string>

#include "common/files/held_file.h"
#include "common/paths/staging_paths.h"
#include "common/staging/staging_record_store.h"

namespace qol {

std::optional<qo::Sha256Digest> InstalledUpdaterDigest() {
  for (const char* source : {qo::kInstalledUpdaterX86, qo::kInstalledUpdater}) {
    const qo::HeldFile file =
        qo::HeldFile::Open(std::string(source), qo::HeldFile::Use::Read, qo::HeldFile::Reach::InstalledPath);
    if (file.IsOpen()) return file.Digest();
  }
  return std::nullopt;
}

bool IsKnownUpdater(const qo::Sha256Digest& digest) {
  const qo::LoadedStagingRecord staged = qo::LoadStagingRecord();
  if (staged.IsTrusted() && staged.record.UpdaterDigest() == digest) return true;
  // An unreadable installed updater gives nullopt, which never equals a digest.
  return InstalledUpdaterDigest() == digest;
}

}  // namespace qol
