// The installed product version: the "DisplayVersion" string value in the registry.
#pragma once

#include <string>

#include "common/base/program_kind.h"

namespace qo {

// HKCU "SOFTWARE\OrvoSoft\Quelto Player", else the 32-bit uninstall entry below HKLM; returns a
// static 80-byte buffer that each call overwrites, or the constant "0.0.0.0". Logs nothing.
const char* InstalledVersionText();

// HKCU key only. Sets out to the version or "Unknown"; logs the two failure lines (no line end)
// to the program's log, and the launcher also logs its success line.
void QueryInstalledVersionFor(Program program, std::wstring& out);

}  // namespace qo

inline const char* GetInstalledVersion() {
  return qo::InstalledVersionText();
}

#if defined(QO_HAS_PROGRAM)
inline void QueryInstalledVersion(std::wstring& out) {
  qo::QueryInstalledVersionFor(qo::kThisProgram, out);
}
#endif
