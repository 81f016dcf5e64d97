// The staging record: what the update client staged from verified packages in its last run,
// with the SHA-256 of every staged file, of the updater copy and of each deletion list. Everyone
// may write into C:\Windows\Temp, so the elevated programs act only on what this record names,
// and trust the record itself only when its own SHA-256 equals the value that the client stored
// below HKEY_LOCAL_MACHINE, which only administrators can write.
//
// The file is plain text, one entry per line, each line ending in CR LF:
//
//   Quelto Player staging record 1
//   version 1.1.3.3
//   file 1.1.3.3 <sha256> Program Files\Quelto Player\bin\player.dll
//   file 1.1.3.3 <sha256> ProgramData\Quelto Player\music\a.bin
//   deletes 1.1.3.3 <sha256>
//   retire 1.1.3.3 Program Files/Quelto Player/bin/old.dll
//   placed 1.1.3.3 Program Files\Quelto Player\bin\player.dll
//   retired 1.1.3.3
//   dropped 1.1.3.3
//   done 1.1.3.3
//   base 1.1.3.2
//   updater <sha256>
//
// "placed", "retired", "dropped" and "done" are the updater's progress: a staged copy put in place
// (written before its staged file goes, so that nothing decides from whether a name exists in the
// temp folder), the version's deletion list carried out, the version settled as never to be
// installed (its staged files and list are then only cleared away, each run until done), the whole
// version done. "base" is the version
// installed before the first recorded one, the label to go back to when a version can never be
// installed. A "placed" line follows the "file" line it names.
//
// A "retire" line is one entry of the version's deletion list as the list holds it, so that
// what a version retires is known even when the list file is gone; records written before these
// lines existed name only the list's digest, and the list file is then read instead.
// <sha256> is 64 lower-case hex digits; a file's path is below its version folder, with
// backslashes, in UTF-8. A "file" or "deletes" line follows the "version" line it names. Any
// other line, a repeated entry or a missing line end makes the whole record malformed: a
// malformed record is not trusted at all.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/sha256.h"

namespace qo {

inline constexpr char kStagingRecordHeader[] = "Quelto Player staging record 1";

// Four dot-separated runs of ASCII decimal digits and nothing else: the only version texts the
// update client stages, since they become folder and file names.
bool IsVersionName(std::string_view text);

// A staged file's path below its version folder in the record's spelling: backslashes, inside
// "Program Files\Quelto Player\" or "ProgramData\Quelto Player\" (any letter case), no empty, "."
// or ".." component, no ':' and no control character. Slashes are taken for backslashes.
// Nothing for any other path.
std::optional<std::string> StagedRelativePath(std::string_view path);

// Where extraction puts a package member such as "1.1.3.3/Program Files/Quelto Player/a.dll":
// its path below the folder of `version` in the record's spelling. Leading separators, empty and
// "." components are dropped and ".." steps back, as the extraction resolves them. Nothing when
// the member does not land in one of the two staged trees of that version.
std::optional<std::string> StagedPathOfMember(std::string_view version, std::string_view memberName);

// The part of `path` below the folder of `version` in C:\Windows\Temp ("C:\Windows\Temp\1.1.3.3\"
// in any letter case, either separator), in the record's spelling; nothing when the path lies
// elsewhere or is no staged path.
std::optional<std::string> PathBelowVersionFolder(std::string_view version, std::string_view path);

class StagingRecord {
 public:
  // --- Building: the update client while it stages, the recording command ---

  // False when the text is no version name or the version is recorded already.
  bool AddVersion(std::string_view version);
  // Records a staged file of a recorded version; a path recorded already (letter case ignored)
  // takes the new digest, as a later member overwrites an earlier one. False when the version
  // is not recorded or the path is no staged path.
  bool AddFile(std::string_view version, std::string_view relativePath, const Sha256Digest& digest);
  // False when the version is not recorded.
  bool SetDeletionList(std::string_view version, const Sha256Digest& digest);
  // One entry of the version's deletion list (UTF-8, no control character). False when the
  // version is not recorded, the entry is empty or unfit, or it is recorded already.
  bool AddRetiredEntry(std::string_view version, std::string_view entry);
  // Forgets the version with its files and deletion list, so that it can be recorded anew (at
  // the end, as staged again); the updater's digest stays. False when it is not recorded.
  bool RemoveVersion(std::string_view version);
  void SetUpdater(const Sha256Digest& digest) { m_updater = digest; }
  void ClearUpdater() { m_updater.reset(); }
  // False when the text is no version name.
  bool SetBaseVersion(std::string_view version);

  // --- Progress: the updater, before it removes what a step consumed ---

  // The version's recorded copy at the path is in place (or stands for content that is). False
  // when the file is not recorded. Recording the file again (a later member) clears the mark.
  bool MarkPlaced(std::string_view version, std::string_view relativePath);
  // False when the version is not recorded.
  bool MarkRetired(std::string_view version);
  bool MarkDone(std::string_view version);
  bool MarkDropped(std::string_view version);

  // The record file's content.
  std::string Text() const;

  // --- Lookups: the updater and the launcher ---

  bool HasVersion(std::string_view version) const;
  // The digest of a staged file of the version; the path is relative to the version folder
  // (either separator, letter case ignored). Nothing when not recorded.
  std::optional<Sha256Digest> FileDigest(std::string_view version, std::string_view relativePath) const;
  std::optional<Sha256Digest> DeletionListDigest(std::string_view version) const;
  // The recorded entries of the version's deletion list, in list order; nothing when the record
  // names none (an older record, or a version without a list).
  std::optional<std::vector<std::string>> RetiredEntries(std::string_view version) const;
  std::optional<Sha256Digest> UpdaterDigest() const { return m_updater; }
  // The recorded versions in record order.
  std::vector<std::string> Versions() const;
  std::size_t FileCount(std::string_view version) const;
  // The recorded files of the version (paths below its folder), in record order.
  std::vector<std::string> FilePaths(std::string_view version) const;
  bool IsPlaced(std::string_view version, std::string_view relativePath) const;
  bool IsRetired(std::string_view version) const;
  bool IsDone(std::string_view version) const;
  // Never to be installed: it no longer counts towards any path's target.
  bool IsDropped(std::string_view version) const;
  // The version installed before the recorded ones; empty when the record does not say.
  const std::string& BaseVersion() const { return m_base; }

 private:
  struct File {
    std::string path;
    Sha256Digest digest;
    bool placed = false;
  };
  struct Version {
    std::string name;
    std::vector<File> files;
    std::map<std::string, std::size_t> byFoldedPath;  // index into files
    std::optional<Sha256Digest> deletionList;
    std::vector<std::string> retired;
    bool retiredDone = false;
    bool dropped = false;
    bool done = false;
  };

  Version* Find(std::string_view version);
  const Version* Find(std::string_view version) const;
  File* FindFile(std::string_view version, std::string_view relativePath);
  const File* FindFile(std::string_view version, std::string_view relativePath) const;

  std::vector<Version> m_versions;
  std::optional<Sha256Digest> m_updater;
  std::string m_base;
};

// The record that `text` spells, or nothing when it is malformed in any way.
std::optional<StagingRecord> ParseStagingRecord(std::string_view text);

enum class RecordTrust {
  Trusted,
  NoRecordFile,
  NoRegistryValue,
  DigestMismatch,  // the file is not the one the update client stored
  Malformed,
  Unreadable,  // the file or the registry value is there but cannot be read now (held, denied)
};

// A short English text for logs: "trusted", "no record file", "no registry value", "digest
// mismatch", "malformed", "unreadable".
const char* RecordTrustText(RecordTrust trust);

struct LoadedStagingRecord {
  RecordTrust trust = RecordTrust::NoRecordFile;
  StagingRecord record;  // empty unless trusted

  bool IsTrusted() const { return trust == RecordTrust::Trusted; }
  // A record is there but cannot vouch for anything now: what it may name is kept, not dropped.
  bool InDoubt() const { return trust != RecordTrust::Trusted && trust != RecordTrust::NoRecordFile; }
};

// Trusts the record file's bytes only when their SHA-256 (lower-case hex) is exactly the
// registry value, or one of its two digests, and they parse. Either may be missing. A writer
// names the new record and the old one ("<new> <old>") while it swaps the file, so that a kill
// in between leaves one of them trusted, then the new one alone.
LoadedStagingRecord TrustStagingRecord(std::optional<std::string_view> fileBytes,
                                       std::optional<std::string_view> registryValue);

}  // namespace qo
