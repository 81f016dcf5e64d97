// Registry string values for tests. Key paths are used as given (no WOW64
// redirection flags), the way the programs open them.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace qotest {

// Creates the key when missing and sets a REG_SZ value.
bool SetRegistryString(HKEY root, const std::wstring& keyPath, const std::wstring& name, const std::wstring& value);

// Creates the key when missing and sets a value of any type to exactly these bytes (a string
// without its terminating zero, a REG_DWORD, ...).
bool SetRegistryValue(HKEY root, const std::wstring& keyPath, const std::wstring& name, DWORD type,
                      std::string_view bytes);

// The REG_SZ value, or nullopt when the key or value is missing or not a string.
std::optional<std::wstring> ReadRegistryString(HKEY root, const std::wstring& keyPath, const std::wstring& name);

// True when the value is gone afterwards (also when it never existed).
bool DeleteRegistryValue(HKEY root, const std::wstring& keyPath, const std::wstring& name);

// Deletes the key with everything below it; true when it is gone afterwards.
bool DeleteRegistryKey(HKEY root, const std::wstring& keyPath);

}  // namespace qotest
