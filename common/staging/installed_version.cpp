/*
 * Reads the product's DisplayVersion string from the registry in two ways that share
 * QueryVersionValue. InstalledVersionText tries the HKCU product key, then the HKLM uninstall key,
 * and copies the narrow text into one static buffer, so its pointer stays good only until the next
 * call. QueryInstalledVersionFor reads the HKCU key alone, logs each failure to the given
 * program's log and widens the text through the thread code page.
 */
#include "common/staging/installed_version.h"

#include <windows.h>

#include <cstring>

#include "common/log/log.h"
#include "common/text/narrow_text.h"
#include "common/base/registry_keys.h"
#include "common/text/text_convert.h"
#include "common/base/win_handle.h"

namespace qo {
namespace {

constexpr char kNoVersion[] = "0.0.0.0";
constexpr wchar_t kUnknownVersion[] = L"Unknown";
// Value read and narrow text both live in 80 bytes: at most 39 UTF-16 characters.
constexpr DWORD kVersionBufferBytes = 80;

char g_versionText[kVersionBufferBytes];

// Reads DisplayVersion (its type is not looked at) and converts at most size-1 bytes.
LSTATUS QueryVersionValue(HKEY key, std::string& text) {
  wchar_t value[kVersionBufferBytes / sizeof(wchar_t)] = {};
  // In: the buffer's capacity in bytes; out: the bytes the value took, which then caps the
  // conversion.
  DWORD size = kVersionBufferBytes;
  const LSTATUS status =
      RegQueryValueExW(key, kDisplayVersionValueW, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  if (status != ERROR_SUCCESS) return status;
  // A value that fills the buffer has no zero after it: never read beyond what was returned.
  text = NarrowRegistryText(value, size < kVersionBufferBytes ? size : kVersionBufferBytes);
  return ERROR_SUCCESS;
}

bool ReadVersionFrom(HKEY root, const wchar_t* path, std::string& text) {
  UniqueRegKey key;
  if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS) return false;
  return QueryVersionValue(key.Get(), text) == ERROR_SUCCESS;
}

}  // namespace

const char* InstalledVersionText() {
  // Zeroing first leaves every byte after the copied text zero, which ends the returned string.
  std::memset(g_versionText, 0, sizeof g_versionText);
  std::string text;
  // HKLM is read only when the HKCU key fails to open or has no readable value.
  if (!ReadVersionFrom(HKEY_CURRENT_USER, kProductKeyW, text) &&
      !ReadVersionFrom(HKEY_LOCAL_MACHINE, kMachineUninstallKeyW, text)) {
    return kNoVersion;
  }
  std::memcpy(g_versionText, text.data(), text.size());
  return g_versionText;
}

void QueryInstalledVersionFor(Program program, std::wstring& out) {
  UniqueRegKey key;
  const LSTATUS openStatus = RegOpenKeyExW(HKEY_CURRENT_USER, kProductKeyW, 0, KEY_QUERY_VALUE, key.Receive());
  if (openStatus != ERROR_SUCCESS) {
    AppendLogLineF(program, "Unable to open registry key (Error Code: %d)", static_cast<int>(openStatus));
    out = kUnknownVersion;
    return;
  }
  std::string text;
  const LSTATUS queryStatus = QueryVersionValue(key.Get(), text);
  // Closed before logging and conversion, which need no key.
  key.Reset();
  if (queryStatus != ERROR_SUCCESS) {
    AppendLogLineF(program, "Unable to query DisplayVersion value (Error Code: %d)", static_cast<int>(queryStatus));
    out = kUnknownVersion;
    return;
  }
  if (program == Program::Launcher) {
    AppendLogLineF(program, "Successfully queried DisplayVersion: %s\r\n", text.c_str());
  }
  out = FromThreadCodePage(text);
}

}  // namespace qo
