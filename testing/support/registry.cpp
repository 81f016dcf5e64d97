/*
 * Reads, writes and deletes registry values and keys for tests. Each step opens its key with only
 * the access it needs, and qo::UniqueRegKey closes it. Writes create the key when it is missing,
 * and deletes count as successful when the target is absent afterwards.
 */
#include "registry.h"

#include <vector>

#include "common/base/win_handle.h"

namespace qotest {

namespace {

bool RegistryKeyExists(HKEY root, const std::wstring& keyPath) {
  qo::UniqueRegKey key;
  // A key counts as existing only when it can be opened for KEY_READ; a key that is present but
  // denied counts as missing.
  return RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

}  // namespace

bool SetRegistryValue(HKEY root, const std::wstring& keyPath, const std::wstring& name, DWORD type,
                      std::string_view bytes) {
  qo::UniqueRegKey key;
  if (RegCreateKeyExW(root, keyPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(), nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  return RegSetValueExW(key.Get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                        static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

bool SetRegistryString(HKEY root, const std::wstring& keyPath, const std::wstring& name, const std::wstring& value) {
  // With its terminating zero, as the programs' readers expect.
  const std::string_view bytes(reinterpret_cast<const char*>(value.c_str()), (value.size() + 1) * sizeof(wchar_t));
  return SetRegistryValue(root, keyPath, name, REG_SZ, bytes);
}

std::optional<std::wstring> ReadRegistryString(HKEY root, const std::wstring& keyPath, const std::wstring& name) {
  qo::UniqueRegKey key;
  if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD type = 0;
  DWORD bytes = 0;
  // The first query asks only for the size and type; any type other than REG_SZ, REG_EXPAND_SZ
  // included, gives nullopt.
  if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ) {
    return std::nullopt;
  }
  // One extra zeroed character ensures the text ends even when the stored value has no terminator:
  // 6 bytes give a buffer of 4 wide characters.
  std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The string ends at the first zero, so a value with embedded zeros is cut there.
  return std::wstring(buffer.data());
}

bool DeleteRegistryValue(HKEY root, const std::wstring& keyPath, const std::wstring& name) {
  qo::UniqueRegKey key;
  const LONG opened = RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_SET_VALUE, key.Receive());
  // A missing key means the value is gone, which counts as success.
  if (opened == ERROR_FILE_NOT_FOUND) return true;
  if (opened != ERROR_SUCCESS) return false;
  const LONG deleted = RegDeleteValueW(key.Get(), name.c_str());
  return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

bool DeleteRegistryKey(HKEY root, const std::wstring& keyPath) {
  const LONG deleted = RegDeleteTreeW(root, keyPath.c_str());
  if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) return false;
  // The result of RegDeleteKeyW is ignored; the outcome is judged by whether the key can still be
  // opened.
  RegDeleteKeyW(root, keyPath.c_str());
  return !RegistryKeyExists(root, keyPath);
}

}  // namespace qotest
