#include "common/process/dll_search.h"

#include <windows.h>

namespace qo {

static_assert(kDependentLoadFlags == LOAD_LIBRARY_SEARCH_SYSTEM32);

unsigned long RestrictDllSearch() {
  return SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) ? 0 : GetLastError();
}

}  // namespace qo

#if defined(__MINGW32__)
// MSVC's runtime brings its own load configuration, and its linker sets the flags with
// /DEPENDENTLOADFLAG. GNU ld 2.40 has neither that option nor a load configuration of the
// mingw-w64 runtime, and leaves the PE's load-config directory empty: the structure goes into a
// section of its own, which tools/pe_load_config.py points the directory at after the link
// (qo_restrict_dll_search in cmake/windows.cmake). The loader applies DependentLoadFlags to the
// imports before any code of ours runs. In this header's older layout the field is named
// Reserved1 (offset 0x4E). This object is pulled into each program by RestrictDllSearch;
// constinit, as the loader reads the bytes from the file.
namespace {

constexpr IMAGE_LOAD_CONFIG_DIRECTORY64 DllSearchLoadConfig() {
  IMAGE_LOAD_CONFIG_DIRECTORY64 config{};
  config.Size = sizeof(config);
  config.Reserved1 = qo::kDependentLoadFlags;
  return config;
}

}  // namespace

extern "C" constinit const IMAGE_LOAD_CONFIG_DIRECTORY64 _load_config_used __attribute__((section(".qolcfg"))) =
    DllSearchLoadConfig();
#endif
