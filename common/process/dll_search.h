// The elevated programs are started from C:\Windows\Temp, where every local user may drop files:
// no DLL may come from the program's own folder or the current directory.
#pragma once

namespace qo {

// The dependent-load flags written into the PE's load configuration (DependentLoadFlags): the
// static imports, and the DLLs those load, are looked for in the system folder only.
inline constexpr unsigned short kDependentLoadFlags = 0x0800;  // LOAD_LIBRARY_SEARCH_SYSTEM32

// Restricts every later load without a full path to the system folder
// (SetDefaultDllDirectories). The first call of each program; 0, or the system error code.
unsigned long RestrictDllSearch();

}  // namespace qo
