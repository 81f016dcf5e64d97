#include "common/staging/staging_record_store.h"

#include <optional>

#include "common/files/handle_ops.h"
#include "common/files/held_file.h"
#include "common/files/new_file.h"
#include "common/files/sha256.h"
#include "common/base/registry_keys.h"
#include "common/paths/staging_paths.h"
#include "common/base/win_handle.h"

namespace qo {
namespace {

// Room for two 64-digit values and a little more, so that a longer value reads as a mismatch.
constexpr DWORD kValueChars = 160;

// Nothing when the value does not exist; a text that cannot match when it is no short string;
// `failure` receives the registry's answer when it refused the read itself.
std::optional<std::string> RegistryDigestText(LSTATUS& failure) {
  wchar_t value[kValueChars] = {};
  DWORD bytes = sizeof value;
  const LSTATUS status =
      RegGetValueW(HKEY_LOCAL_MACHINE, kStagingRecordKeyW, kStagingRecordValueW, RRF_RT_REG_SZ, nullptr, value, &bytes);
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (status == ERROR_MORE_DATA || status == ERROR_UNSUPPORTED_TYPE) return std::string();
  if (status != ERROR_SUCCESS) {
    failure = status;
    return std::nullopt;
  }
  std::string text;
  for (const wchar_t* c = value; *c != L'\0'; ++c)
    text.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
  return text;
}

bool WriteRegistryDigest(const std::string& value, DWORD& error) {
  const std::wstring wide(value.begin(), value.end());
  UniqueRegKey key;
  LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kStagingRecordKeyW, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                   key.Receive(), nullptr);
  if (status == ERROR_SUCCESS) {
    status = RegSetValueExW(key.Get(), kStagingRecordValueW, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                            static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  }
  // On the disk before the file it vouches for changes.
  if (status == ERROR_SUCCESS) status = RegFlushKey(key.Get());
  error = static_cast<DWORD>(status);
  return status == ERROR_SUCCESS;
}

// Nothing that a reader could ever trust is at the record's name: no entry, a folder or a link.
bool NoRecordFileThere() {
  const DWORD attributes = GetFileAttributesW(kStagingRecordFileW);
  return attributes == INVALID_FILE_ATTRIBUTES
             ? GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND
             : (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0;
}

// The digest of the record on the disk that the registry vouches for, which must stay trusted
// until the new file has taken its name: "" when nothing there is trusted. Nothing, with the
// system error in `error`, when the value, or the file beside a value, cannot be read now (held,
// denied): the file may be the very record the value vouches for.
std::optional<std::string> DigestToKeep(DWORD& error) {
  LSTATUS failure = ERROR_SUCCESS;
  const std::optional<std::string> value = RegistryDigestText(failure);
  if (failure != ERROR_SUCCESS) {
    error = static_cast<DWORD>(failure);
    return std::nullopt;
  }
  if (!value) return std::string();
  const HeldFile file = HeldFile::Open(std::wstring(kStagingRecordFileW));
  const std::optional<std::string> bytes = file.ReadAll();
  if (!bytes) {
    const DWORD readError = file.IsOpen() ? GetLastError() : file.OpenError();
    if (file.IsMissing() || NoRecordFileThere()) return std::string();
    error = readError != 0 ? readError : ERROR_READ_FAULT;
    return std::nullopt;
  }
  if (!TrustStagingRecord(*bytes, *value).IsTrusted()) return std::string();
  return DigestHex(Sha256Of(*bytes));
}

}  // namespace

LoadedStagingRecord LoadStagingRecord() {
  const HeldFile file = HeldFile::Open(std::wstring(kStagingRecordFileW));
  const std::optional<std::string> bytes = file.ReadAll();
  LSTATUS failure = ERROR_SUCCESS;
  const std::optional<std::string> registry = RegistryDigestText(failure);
  if ((!bytes && !file.IsMissing()) || failure != ERROR_SUCCESS) return {RecordTrust::Unreadable, {}};
  return TrustStagingRecord(bytes ? std::optional<std::string_view>(*bytes) : std::nullopt,
                            registry ? std::optional<std::string_view>(*registry) : std::nullopt);
}

bool StoreStagingRecord(const StagingRecord& record, DWORD& error) {
  const std::string text = record.Text();
  const std::string hex = DigestHex(Sha256Of(text));
  const std::optional<std::string> old = DigestToKeep(error);
  if (!old) return false;
  if (!WriteRegistryDigest(old->empty() || *old == hex ? hex : hex + " " + *old, error)) return false;
  // A new file of this process's own, flushed, then moved over the name in one step (a link
  // there is replaced, never followed): a kill leaves the old record or the new one.
  if (!WriteFileAnew(std::wstring(kStagingRecordFileW) + L".new", kStagingRecordFileW, text)) {
    error = GetLastError();
    return false;
  }
  return WriteRegistryDigest(hex, error);
}

bool RemoveStagingRecord(DWORD& error) {
  // Held alone first: a program holding the file would leave it behind once the digest is gone,
  // and nothing trusted would then bring a run back to remove it.
  const UniqueHandle file(
      CreateFileW(kStagingRecordFileW, DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file && GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
    error = GetLastError();
    return false;
  }
  error = static_cast<DWORD>(RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kStagingRecordKeyW, kStagingRecordValueW));
  if (error == ERROR_FILE_NOT_FOUND) error = 0;
  if (error != 0) return false;
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (file && !SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition, sizeof disposition)) {
    error = GetLastError();
    return false;
  }
  return true;
}

}  // namespace qo
