// One process of a program at a time: a named mutex held for the life of the process.
#pragma once

#include <windows.h>

#include "common/base/win_handle.h"

namespace qo {

class SingleInstance {
 public:
  // False when the name exists already and its holder has not let go within waitMs: another
  // instance runs, and nothing is held.
  bool Claim(const wchar_t* mutexName, DWORD waitMs = 0);

 private:
  // Never released explicitly; the process's end frees the name.
  UniqueHandle m_mutex;
};

}  // namespace qo
