/*
 * Builds a read-only, plain-text report of the update state for the console. UpdateStatusText
 * calls three appenders in a fixed order, and each adds its lines to one shared string: the
 * installed version from three registry places, then the staging record and each recorded
 * version's progress, then the resume counter. The appenders only read the registry, the staging
 * record and file attributes. The only state they share is that string, so the order of the calls
 * is the order of the sections.
 */
#include "common/staging/update_status.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "common/base/registry_keys.h"
#include "common/paths/staging_paths.h"
#include "common/staging/resume_count.h"
#include "common/staging/staging_record_store.h"
#include "common/text/text_convert.h"

namespace qo {
namespace {

// A version label is short; anything longer is shown cut, never read past.
constexpr DWORD kLabelChars = 64;

// Reads the string value into a zero-filled 64-character buffer. A missing value reads as "not
// set". Any other failure, such as a wrong type, a denied key or a value that does not fit, gives
// "unreadable" with the LSTATUS number.
std::string DisplayVersionAt(HKEY root, const wchar_t* key) {
  wchar_t value[kLabelChars] = {};
  DWORD bytes = sizeof value;
  const LSTATUS status = RegGetValueW(root, key, kDisplayVersionValueW, RRF_RT_REG_SZ, nullptr, value, &bytes);
  if (status == ERROR_FILE_NOT_FOUND) return "not set";
  if (status != ERROR_SUCCESS) return "unreadable (error " + std::to_string(status) + ")";
  return ToUtf8(value);
}

// Labels each line with its hive and key path, so each reader's copy of the version can be
// compared side by side.
void AppendInstalledVersion(std::string& text) {
  text += "installed version:\n";
  text += "  HKCU\\" + std::string(kProductKey) + ": " + DisplayVersionAt(HKEY_CURRENT_USER, kProductKeyW) + "\n";
  text += "  HKCU\\" + std::string(kUserUninstallKey) + ": " + DisplayVersionAt(HKEY_CURRENT_USER, kUserUninstallKeyW) +
          "\n";
  text += "  HKLM\\" + std::string(kMachineUninstallKey) + ": " +
          DisplayVersionAt(HKEY_LOCAL_MACHINE, kMachineUninstallKeyW) + "\n";
}

// Joins temp folder, version and recorded path. For example, version "1.2" and path "a\b.dll" give
// kTempFolder\1.2\a\b.dll. Only an existing non-directory counts, so a folder left under that name
// reads as gone.
bool IsStagedCopyThere(const std::string& version, const std::string& path) {
  const std::wstring staged = kTempFolderW + (L"\\" + FromUtf8(version)) + L"\\" + FromUtf8(path);
  const DWORD attributes = GetFileAttributesW(staged.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The checks run in order: done wins over dropped, and only a version that is neither gets counts
// and per-file lines.
void AppendVersion(std::string& text, const StagingRecord& record, const std::string& version) {
  if (record.IsDone(version)) {
    text += "  version " + version + ": done\n";
    return;
  }
  if (record.IsDropped(version)) {
    text += "  version " + version + ": never to be installed, its staged files and list to clear away\n";
    return;
  }
  std::vector<std::string> pending;
  for (const std::string& path : record.FilePaths(version)) {
    if (!record.IsPlaced(version, path)) pending.push_back(path);
  }
  const std::optional<std::vector<std::string>> entries = record.RetiredEntries(version);
  // There is something to retire only while the version is not yet retired and its deletion list
  // has a recorded digest. Entries, when known, give a count; otherwise the whole list is still to
  // carry out.
  const bool listPending = !record.IsRetired(version) && record.DeletionListDigest(version).has_value();
  // For example, with 3 recorded files of which 1 is placed, this reads "files to place 2 of 3".
  text += "  version " + version + ": files to place " + std::to_string(pending.size()) + " of " +
          std::to_string(record.FileCount(version)) + ", " +
          (!listPending ? std::string("nothing to retire")
           : entries    ? "entries to retire " + std::to_string(entries->size())
                        : std::string("its deletion list to carry out")) +
          "\n";
  for (const std::string& path : pending) {
    text += "    to place: " + path + (IsStagedCopyThere(version, path) ? "" : " (staged copy gone)") + "\n";
  }
  // Lists entries only when they are both pending and known, matching the middle branch of the
  // summary above.
  if (listPending && entries) {
    for (const std::string& entry : *entries)
      text += "    to retire: " + entry + "\n";
  }
}

// Only a trusted record is read any further. A missing file and an untrusted record each give a
// single line.
void AppendRecord(std::string& text) {
  const LoadedStagingRecord loaded = LoadStagingRecord();
  if (loaded.trust == RecordTrust::NoRecordFile) {
    text += "staging record: none\n";
    return;
  }
  if (!loaded.IsTrusted()) {
    text += "staging record: not trusted (" + std::string(RecordTrustText(loaded.trust)) +
            "); the launcher and the updater act on none of it\n";
    return;
  }
  const StagingRecord& record = loaded.record;
  text += "staging record: trusted\n";
  // An empty base version is left out rather than shown blank.
  if (!record.BaseVersion().empty()) text += "  installed before: " + record.BaseVersion() + "\n";
  for (const std::string& version : record.Versions())
    AppendVersion(text, record, version);
  if (record.UpdaterDigest()) text += "  updater copy: " + DigestHex(*record.UpdaterDigest()) + "\n";
}

// A missing count means nothing handed to the updater is unfinished. The pause is read and shown
// only once the count has reached kResumeLimit.
void AppendResumes(std::string& text) {
  const std::optional<int> count = ReadResumeCount();
  if (!count) {
    text += "resumes: none (no update handed to the updater is unfinished)\n";
    return;
  }
  text += "resumes: " + std::to_string(*count) + " in a row without progress";
  if (*count >= kResumeLimit) {
    const ResumePause pause = ReadResumePause();
    text += ", paused (" + std::to_string(pause.skipped) + " starts skipped since the last resume)";
  }
  text += "\n";
}

}  // namespace

// Always returns all three sections, even when each one says none.
std::string UpdateStatusText() {
  std::string text;
  AppendInstalledVersion(text);
  AppendRecord(text);
  AppendResumes(text);
  return text;
}

}  // namespace qo
