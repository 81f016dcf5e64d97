/*
 * Compares what lies in the staging area with the StagingRecord. A file's path is first turned
 * into its path below the version folder, and only a digest the record holds for that path lets
 * the file be opened and hashed. The deletion list is read once, so its digest and its lines come
 * from the same bytes. RecordedDeletionEntries prefers the entries kept in the record and falls
 * back to a deletion list that checks as Recorded.
 */
#include "common/staging/staged_check.h"

#include <optional>
#include <utility>

#include "common/files/handle_ops.h"
#include "common/text/marker_text.h"
#include "common/files/security_info.h"
#include "common/staging/staged_tree.h"
#include "common/paths/staging_paths.h"
#include "common/staging/staging_record_store.h"
#include "common/text/text_convert.h"

namespace qo {

const char* StagedCheckText(StagedCheck check) {
  switch (check) {
    case StagedCheck::Recorded:
      return "recorded";
    case StagedCheck::NotRecorded:
      return "not recorded";
    case StagedCheck::Altered:
      return "altered";
    case StagedCheck::Unreadable:
      return "unreadable";
    case StagedCheck::Missing:
      return "missing";
  }
  // Reached only for a value outside the listed enumerators.
  return "not recorded";
}

VersionFolderCheck CheckVersionFolder(const std::string& version) {
  VersionFolderCheck checked;
  const std::wstring path = FromActiveCodePage(VersionFolderPath(version));
  const UniqueHandle folder = OpenEntryToRead(path);
  const DWORD attributes = folder ? AttributesOf(folder.Get()) : INVALID_FILE_ATTRIBUTES;
  // A link counts as present even when its attributes are invalid or not a folder's.
  const bool isLink = ShowsALink(attributes, path);
  if (!isLink && (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0))
    return checked;
  checked.present = true;
  const std::optional<FolderSecurity> security = folder ? ReadSecurity(folder.Get()) : std::nullopt;
  // Unreadable security passes an empty owner, which JudgeStagedEntry then judges.
  checked.trust = JudgeStagedEntry(security ? security->ownerSid : std::string(), isLink, ProgramAccountSid());
  return checked;
}

CheckedStagedFile CheckStagedFile(const StagingRecord& record, std::string_view version,
                                  const std::wstring& stagedPath) {
  CheckedStagedFile checked;
  const std::optional<std::string> relative = PathBelowVersionFolder(version, ToUtf8(stagedPath));
  const std::optional<Sha256Digest> expected = relative ? record.FileDigest(version, *relative) : std::nullopt;
  // No path below the version folder, or no digest for it, leaves NotRecorded without opening the
  // file.
  if (!expected) return checked;
  HeldFile file = HeldFile::Open(stagedPath, HeldFile::Use::ReadAndMove);
  const std::optional<Sha256Digest> digest = file.Digest();
  if (!digest) {
    checked.check = file.IsMissing() ? StagedCheck::Missing : StagedCheck::Unreadable;
    checked.openError = file.OpenError();
  } else if (*digest != *expected) {
    checked.check = StagedCheck::Altered;
  } else {
    checked.check = StagedCheck::Recorded;
    // Only a Recorded file moves into the result; any other is closed when it goes out of scope.
    checked.file = std::move(file);
  }
  return checked;
}

CheckedDeletionList CheckDeletionList(const StagingRecord& record, std::string_view version) {
  CheckedDeletionList checked;
  const std::optional<Sha256Digest> expected = record.DeletionListDigest(version);
  const HeldFile file = HeldFile::Open(DeletionListPath(version));
  // Missing is checked before the record, so an absent list reads Missing even when the record
  // names none.
  if (file.IsMissing()) {
    checked.check = StagedCheck::Missing;
    return checked;
  }
  if (!expected) return checked;
  const std::optional<std::string> bytes = file.ReadAll();
  if (!bytes) {
    checked.check = StagedCheck::Unreadable;
    checked.openError = file.OpenError();
  } else if (Sha256Of(*bytes) != *expected) {
    checked.check = StagedCheck::Altered;
  } else {
    checked.check = StagedCheck::Recorded;
    checked.lines = MarkerLines(*bytes);
  }
  return checked;
}

std::vector<std::string> RecordedDeletionEntries(const StagingRecord& record, const std::string& version) {
  if (auto entries = record.RetiredEntries(version)) return *entries;
  std::vector<std::string> entries;
  const CheckedDeletionList list = CheckDeletionList(record, version);
  if (list.check != StagedCheck::Recorded) return entries;
  for (const std::string& line : list.lines)
    entries.push_back(ToUtf8(FromActiveCodePage(line)));
  return entries;
}

}  // namespace qo
