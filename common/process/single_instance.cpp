#include "common/process/single_instance.h"

namespace qo {

bool SingleInstance::Claim(const wchar_t* mutexName, DWORD waitMs) {
  HANDLE mutex = ::CreateMutexW(nullptr, TRUE, mutexName);
  const DWORD error = ::GetLastError();
  m_mutex = UniqueHandle(mutex);
  if (error != ERROR_ALREADY_EXISTS) return true;
  if (waitMs > 0) {
    // Abandoned: the holder ended without letting go, which frees the name all the same.
    const DWORD waited = ::WaitForSingleObject(m_mutex.Get(), waitMs);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return true;
  }
  m_mutex.Reset();
  return false;
}

}  // namespace qo
