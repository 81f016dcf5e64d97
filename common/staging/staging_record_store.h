// The staging record on this machine: the file C:\Windows\Temp\mz_staging_record.txt and the
// SHA-256 of its bytes below HKEY_LOCAL_MACHINE (common/paths/staging_paths.h). The update client
// writes both while it stages; the recording command and the tests write them for hand-made
// staging areas; the launcher and the updater read them.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "common/staging/staging_record.h"

namespace qo {

// The record as the elevated programs may use it: trusted only when the file's bytes (read once,
// held against writers while read) have exactly the SHA-256 stored below HKEY_LOCAL_MACHINE and
// parse. Logs nothing; callers log the trust (RecordTrustText) where it matters.
LoadedStagingRecord LoadStagingRecord();

// Writes the record file afresh (a new file of the writer's own, moved over the name in one step)
// and its SHA-256 below HKEY_LOCAL_MACHINE. While the file is swapped the value names the new
// digest and the trusted old record's, so that a kill or a failed write leaves one of them
// trusted. Nothing is stored when the value, or the file beside a value, cannot be read now
// (held, denied): that file may be the very record the value vouches for.
// False with the system error code in `error` when nothing, or not all, was stored.
bool StoreStagingRecord(const StagingRecord& record, DWORD& error);

// Holds the record file alone, removes the digest below HKEY_LOCAL_MACHINE (the record is
// untrusted from then on), then the file through that handle. False with the system error code
// in `error` when either is still there; when another program holds the file, both stay.
bool RemoveStagingRecord(DWORD& error);

}  // namespace qo
