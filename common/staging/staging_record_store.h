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

// Writes the record file afresh (the old one is deleted first, so that the new file is the
// writer's own) and then its SHA-256 below HKEY_LOCAL_MACHINE. False with the system error
// code in `error` when either cannot be written.
bool StoreStagingRecord(const StagingRecord& record, DWORD& error);

// Removes the digest below HKEY_LOCAL_MACHINE first (the record is untrusted from then on), then
// the record file. False with the system error code in `error` when either is still there.
bool RemoveStagingRecord(DWORD& error);

}  // namespace qo
