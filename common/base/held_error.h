// System error codes that mean another process has a file open or mapped, so that it cannot be
// replaced or removed now but may be later.
#pragma once

namespace qo {

// ERROR_ACCESS_DENIED (5, what replacing an open or running file gives), ERROR_SHARING_VIOLATION
// (32), ERROR_LOCK_VIOLATION (33) and ERROR_USER_MAPPED_FILE (1224).
inline bool IsHeldFileError(unsigned long code) {
  return code == 5 || code == 32 || code == 33 || code == 1224;
}

}  // namespace qo
