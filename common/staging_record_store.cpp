#include "common/staging_record_store.h"

#include <optional>

#include "common/handle_ops.h"
#include "common/held_file.h"
#include "common/sha256.h"
#include "common/registry_keys.h"
#include "common/staging_paths.h"
#include "common/win_handle.h"

namespace qo {
namespace {

// Room for a 64-digit value and a little more, so that a longer value reads as a mismatch.
constexpr DWORD kValueChars = 80;

// Nothing when the value does not exist; a text that cannot match when it is no short string;
// `unreadable` when the registry refused the read itself.
std::optional<std::string> RegistryDigestText(bool& unreadable) {
  wchar_t value[kValueChars] = {};
  DWORD bytes = sizeof value;
  const LSTATUS status =
      RegGetValueW(HKEY_LOCAL_MACHINE, kStagingRecordKeyW, kStagingRecordValueW, RRF_RT_REG_SZ, nullptr, value, &bytes);
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (status == ERROR_MORE_DATA || status == ERROR_UNSUPPORTED_TYPE) return std::string();
  if (status != ERROR_SUCCESS) {
    unreadable = true;
    return std::nullopt;
  }
  std::string text;
  for (const wchar_t* c = value; *c != L'\0'; ++c)
    text.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
  return text;
}

// Created new: whatever a stranger left under the name is removed first without following a link,
// and the file is flushed before its digest vouches for it.
bool WriteRecordFile(const std::string& text, DWORD& error) {
  if (!RemoveEntryWithoutFollowing(kStagingRecordFileW)) {
    error = GetLastError();
    return false;
  }
  const NewFile file = NewFile::Create(kStagingRecordFileW);
  if (!file.IsOpen()) {
    error = file.CreateError();
    return false;
  }
  if (!file.Write(text) || !file.Flush()) {
    error = GetLastError();
    file.Remove();
    return false;
  }
  return true;
}

bool WriteRegistryDigest(const std::string& text, DWORD& error) {
  const std::string hex = DigestHex(Sha256Of(text));
  const std::wstring value(hex.begin(), hex.end());
  UniqueRegKey key;
  LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kStagingRecordKeyW, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                   key.Receive(), nullptr);
  if (status == ERROR_SUCCESS) {
    status = RegSetValueExW(key.Get(), kStagingRecordValueW, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  error = static_cast<DWORD>(status);
  return status == ERROR_SUCCESS;
}

}  // namespace

LoadedStagingRecord LoadStagingRecord() {
  const HeldFile file = HeldFile::Open(std::wstring(kStagingRecordFileW));
  const std::optional<std::string> bytes = file.ReadAll();
  bool unreadable = !bytes && !file.IsMissing();
  const std::optional<std::string> registry = RegistryDigestText(unreadable);
  if (unreadable) return {RecordTrust::Unreadable, {}};
  return TrustStagingRecord(bytes ? std::optional<std::string_view>(*bytes) : std::nullopt,
                            registry ? std::optional<std::string_view>(*registry) : std::nullopt);
}

bool StoreStagingRecord(const StagingRecord& record, DWORD& error) {
  const std::string text = record.Text();
  return WriteRecordFile(text, error) && WriteRegistryDigest(text, error);
}

bool RemoveStagingRecord(DWORD& error) {
  error = static_cast<DWORD>(RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kStagingRecordKeyW, kStagingRecordValueW));
  if (error == ERROR_FILE_NOT_FOUND) error = 0;
  if (error != 0) return false;
  if (!DeleteFileW(kStagingRecordFileW) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    error = GetLastError();
    return false;
  }
  return true;
}

}  // namespace qo
