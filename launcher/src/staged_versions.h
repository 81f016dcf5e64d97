// Version folders in C:\Windows\Temp: counted for the download progress, and moved aside to
// their "_backup" names before a new update run (which also ends the resume count of an
// unfinished earlier update).
#pragma once

namespace qol {

int CountStagedVersions();
void BackUpStagedVersions();

}  // namespace qol
