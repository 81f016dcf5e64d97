// A staging record of two versions, one staged file each, trusted or with a wrong digest: what
// the resume rule and the resume flow decide on.
#pragma once

#include <string>
#include <string_view>

#include "common/files/sha256.h"
#include "common/staging/staging_record.h"

namespace qol::test {

inline constexpr char kTwoVersionRecord[] =
    "Quelto Player staging record 1\r\n"
    "version 1.1.3.3\r\n"
    "file 1.1.3.3 "
    "0000000000000000000000000000000000000000000000000000000000000000"
    " ProgramData\\Quelto Player\\b.bin\r\n"
    "version 1.1.3.4\r\n"
    "file 1.1.3.4 "
    "1111111111111111111111111111111111111111111111111111111111111111"
    " Program Files\\Quelto Player\\app.exe\r\n";

inline qo::LoadedStagingRecord TrustedRecord() {
  const std::string text = kTwoVersionRecord;
  return qo::TrustStagingRecord(text, qo::DigestHex(qo::Sha256Of(text)));
}

// Trusted, but naming no version: what a staging run leaves when it stops before its first one.
inline qo::LoadedStagingRecord EmptyRecord() {
  const std::string text = "Quelto Player staging record 1\r\n";
  return qo::TrustStagingRecord(text, qo::DigestHex(qo::Sha256Of(text)));
}

inline qo::LoadedStagingRecord ForgedRecord() {
  return qo::TrustStagingRecord(std::string_view(kTwoVersionRecord), std::string_view("00"));
}

}  // namespace qol::test
