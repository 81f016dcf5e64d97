/*
 * Holds a named mutex for the process, or drops the handle and returns false when the name already
 * exists.
 */
#include "common/single_instance.h"

namespace qo {

bool SingleInstance::Claim(const wchar_t* mutexName) {
  HANDLE mutex = ::CreateMutexW(nullptr, TRUE, mutexName);
  const DWORD error = ::GetLastError();
  m_mutex = UniqueHandle(mutex);
  if (error != ERROR_ALREADY_EXISTS) return true;
  m_mutex.Reset();
  return false;
}

}  // namespace qo
