// Version folders in C:\Windows\Temp: counted for the download progress, and moved aside to
// their "_backup" names before a new update run, except those of an unfinished earlier update
// that the staging record vouches for (unfinished_update.h), which the new run carries on.
#pragma once

namespace qol {

int CountStagedVersions();
// The number of version folders it kept.
int BackUpStagedVersions();

}  // namespace qol
