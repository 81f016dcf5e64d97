// Which updater the launcher may start from C:\Windows\Temp. Any local user can put a file named
// Patchrun.exe there, and the launcher starts it as administrator: only the copy that the update
// client recorded while it staged, or a copy of the installed updater, is known.
#pragma once

#include <optional>

#include "common/files/sha256.h"

namespace qol {

// The digest of the installed updater that CopyUpdaterToTemp copies from: the first of
// "C:\Program Files (x86)\Quelto Player\Patchrun.exe" and "C:\Program Files\Quelto Player\Patchrun.exe"
// that opens. Nothing when neither can be read.
std::optional<qo::Sha256Digest> InstalledUpdaterDigest();

// True when the digest is the updater copy's in the trusted staging record, or the installed
// updater's.
bool IsKnownUpdater(const qo::Sha256Digest& digest);

}  // namespace qol
