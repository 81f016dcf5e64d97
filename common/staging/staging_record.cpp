/*
 * Reads, checks and writes the text form of the staging record, and turns package and disk paths
 * into the record's path spelling. StagingRecord keeps its versions in record order, and each
 * version holds its files in a vector plus a map from the letter-case-folded path to the file's
 * index. ParseStagingRecord requires the header line, then feeds each CR LF line to ParseEntry,
 * which builds the record through the same methods the client uses but refuses every repeat and
 * every out-of-order line. Text writes lines in an order that ParseEntry accepts back.
 * TrustStagingRecord compares the raw bytes' digest with the registry value before it parses
 * anything.
 */
#include "common/staging/staging_record.h"

#include <algorithm>
#include <utility>

#include "common/paths/staging_paths.h"
#include "common/text/name_fold.h"

namespace qo {
namespace {

// Text ends every line with this, and NextLine requires it, so a last line without CR LF makes the
// record malformed.
constexpr std::string_view kLineEnd = "\r\n";
// A path is staged only when its first two components match one of these pairs, letter case
// ignored (see InStagedTree).
constexpr std::string_view kTreeRoots[][2] = {
    {kProgramFilesFolderName, kProductFolderName},
    {kProgramDataFolderName, kProductFolderName},
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}
// Letter case as the file system ignores it.
std::string Folded(std::string_view text) {
  return FoldedName(text);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return SameName(a, b);
}

// Empty parts are kept: "a\b/" gives "a", "b", "". Because the loop also runs at i == size, an
// empty path still yields one empty part; IsPlainComponent rejects these, while StagedPathOfMember
// skips them.
std::vector<std::string_view> SplitAtSeparators(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool IsPlainComponent(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  for (char c : part) {
    // The cast lets UTF-8 bytes above 0x7f through; only control bytes, DEL and ':' are refused.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == ':') return false;
  }
  return true;
}

bool InStagedTree(const std::vector<std::string_view>& parts) {
  // At least three parts, so the tree root itself ("Program Files\Quelto Player") is no staged
  // file path.
  if (parts.size() < 3) return false;
  for (const auto& root : kTreeRoots) {
    if (SameIgnoringCase(parts[0], root[0]) && SameIgnoringCase(parts[1], root[1])) return true;
  }
  return false;
}

std::string JoinWithBackslashes(const std::vector<std::string_view>& parts) {
  std::string joined;
  for (std::string_view part : parts) {
    if (!joined.empty()) joined.push_back('\\');
    joined.append(part);
  }
  return joined;
}

// --- Reading the text ---

// Splits off the next CR LF terminated line; false when the rest holds no CR LF or a CR or LF
// stands anywhere else.
bool NextLine(std::string_view& rest, std::string_view& line) {
  const std::size_t end = rest.find(kLineEnd);
  if (end == std::string_view::npos) return false;
  line = rest.substr(0, end);
  // A stray CR or LF inside the line is refused: "a\rb\r\n" fails here.
  if (line.find_first_of("\r\n") != std::string_view::npos) return false;
  rest.remove_prefix(end + kLineEnd.size());
  return true;
}

// The next field up to a blank (the blank is consumed); false when there is no blank.
bool NextField(std::string_view& rest, std::string_view& field) {
  const std::size_t blank = rest.find(' ');
  if (blank == std::string_view::npos) return false;
  field = rest.substr(0, blank);
  rest.remove_prefix(blank + 1);
  return true;
}

// A progress line: each mark once, and only for what the record names already.
bool ParseMark(std::string_view kind, std::string_view rest, StagingRecord& record, bool& known) {
  known = true;
  // The version must be recorded and not yet marked, so a repeated progress line makes the whole
  // record malformed.
  if (kind == "retired") return record.HasVersion(rest) && !record.IsRetired(rest) && record.MarkRetired(rest);
  if (kind == "done") return record.HasVersion(rest) && !record.IsDone(rest) && record.MarkDone(rest);
  if (kind == "dropped") return record.HasVersion(rest) && !record.IsDropped(rest) && record.MarkDropped(rest);
  if (kind == "placed") {
    std::string_view version;
    // The path must already be in record spelling: "Program Files/…" differs from its normalized
    // form, and a non-staged path yields nothing, which also compares unequal.
    if (!NextField(rest, version) || StagedRelativePath(rest) != rest) return false;
    // FileDigest finds only a path named by an earlier "file" line, which is why a "placed" line
    // must follow its "file" line.
    return record.FileDigest(version, rest) && !record.IsPlaced(version, rest) && record.MarkPlaced(version, rest);
  }
  known = false;
  return false;
}

bool ParseEntry(std::string_view line, StagingRecord& record, bool& sawUpdater) {
  std::string_view kind;
  std::string_view rest = line;
  if (!NextField(rest, kind)) return false;
  if (kind == "version") return record.AddVersion(rest);
  // Only one "base" line is accepted: a second one finds the base already set.
  if (kind == "base") return record.BaseVersion().empty() && record.SetBaseVersion(rest);
  bool known = false;
  const bool marked = ParseMark(kind, rest, record, known);
  // Lets a recognized mark that failed end the parse, while only unknown kinds fall through to the
  // checks below.
  if (known) return marked;
  if (kind == "updater") {
    const auto digest = DigestFromHex(rest);
    // sawUpdater catches a second "updater" line.
    if (!digest || sawUpdater) return false;
    sawUpdater = true;
    record.SetUpdater(*digest);
    return true;
  }
  std::string_view version;
  // Every remaining kind names a version that an earlier "version" line must have recorded.
  if (!NextField(rest, version) || !record.HasVersion(version)) return false;
  if (kind == "deletes") {
    const auto digest = DigestFromHex(rest);
    // A second "deletes" line for the same version is refused.
    if (!digest || record.DeletionListDigest(version)) return false;
    return record.SetDeletionList(version, *digest);
  }
  if (kind == "retire") return record.AddRetiredEntry(version, rest);
  if (kind == "file") {
    std::string_view hex;
    if (!NextField(rest, hex)) return false;
    const auto digest = DigestFromHex(hex);
    // Only the record's own spelling, and each path once.
    if (!digest || StagedRelativePath(rest) != rest || record.FileDigest(version, rest)) return false;
    // AddFile would overwrite a repeated path; the FileDigest check above, which ignores letter
    // case, makes the repeat malformed instead.
    return record.AddFile(version, rest, *digest);
  }
  return false;
}

// The value names one digest, or two separated by one blank (a record being swapped).
bool NamesDigest(std::string_view value, std::string_view hex) {
  // With "<new> <old>", either digest matches. With three blanks-separated words, the second part
  // still holds a blank and never matches.
  const std::size_t blank = value.find(' ');
  if (blank == std::string_view::npos) return value == hex;
  return value.substr(0, blank) == hex || value.substr(blank + 1) == hex;
}

}  // namespace

bool IsVersionName(std::string_view text) {
  int dots = 0;
  std::size_t run = 0;
  for (char c : text) {
    if (IsDigit(c)) {
      ++run;
    } else if (c == '.' && run > 0) {
      ++dots;
      run = 0;
    } else {
      return false;
    }
  }
  return run > 0 && dots == 3;
}

std::optional<std::string> StagedRelativePath(std::string_view path) {
  const std::vector<std::string_view> parts = SplitAtSeparators(path);
  for (std::string_view part : parts) {
    if (!IsPlainComponent(part)) return std::nullopt;
  }
  if (!InStagedTree(parts)) return std::nullopt;
  // Rejoining with backslashes is what turns slashes into the record's spelling.
  return JoinWithBackslashes(parts);
}

std::optional<std::string> StagedPathOfMember(std::string_view version, std::string_view memberName) {
  std::vector<std::string_view> resolved;
  for (std::string_view part : SplitAtSeparators(memberName)) {
    // Skipping empty parts drops leading and doubled separators.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (resolved.empty()) return std::nullopt;  // above the extraction folder
      resolved.pop_back();
      continue;
    }
    resolved.push_back(part);
  }
  if (resolved.empty() || resolved.front() != version) return std::nullopt;
  resolved.erase(resolved.begin());
  return StagedRelativePath(JoinWithBackslashes(resolved));
}

std::optional<std::string> PathBelowVersionFolder(std::string_view version, std::string_view path) {
  const std::string folder = VersionFolderPath(version);
  if (path.size() <= folder.size() || !IsSeparator(path[folder.size()])) return std::nullopt;
  std::string prefix(path.substr(0, folder.size()));
  for (char& c : prefix) {
    if (c == '/') c = '\\';
  }
  if (!SameIgnoringCase(prefix, folder)) return std::nullopt;
  // A doubled separator after the folder leaves an empty first component, which StagedRelativePath
  // refuses.
  return StagedRelativePath(path.substr(folder.size() + 1));
}

StagingRecord::Version* StagingRecord::Find(std::string_view version) {
  for (Version& v : m_versions) {
    if (v.name == version) return &v;
  }
  return nullptr;
}

const StagingRecord::Version* StagingRecord::Find(std::string_view version) const {
  for (const Version& v : m_versions) {
    if (v.name == version) return &v;
  }
  return nullptr;
}

bool StagingRecord::AddVersion(std::string_view version) {
  if (!IsVersionName(version) || Find(version) != nullptr) return false;
  m_versions.push_back(Version{std::string(version)});
  return true;
}

bool StagingRecord::SetBaseVersion(std::string_view version) {
  if (!IsVersionName(version)) return false;
  m_base = std::string(version);
  return true;
}

StagingRecord::File* StagingRecord::FindFile(std::string_view version, std::string_view relativePath) {
  // Shares the const lookup so that both overloads normalize and fold the path the same way.
  return const_cast<File*>(std::as_const(*this).FindFile(version, relativePath));
}

const StagingRecord::File* StagingRecord::FindFile(std::string_view version, std::string_view relativePath) const {
  const Version* v = Find(version);
  const std::optional<std::string> path = StagedRelativePath(relativePath);
  if (v == nullptr || !path) return nullptr;
  // The path is normalized and then folded, so "program files/…" finds a file recorded as "Program
  // Files\…".
  const auto at = v->byFoldedPath.find(Folded(*path));
  return at == v->byFoldedPath.end() ? nullptr : &v->files[at->second];
}

bool StagingRecord::MarkPlaced(std::string_view version, std::string_view relativePath) {
  File* file = FindFile(version, relativePath);
  if (file == nullptr) return false;
  file->placed = true;
  return true;
}

bool StagingRecord::MarkRetired(std::string_view version) {
  Version* v = Find(version);
  if (v == nullptr) return false;
  v->retiredDone = true;
  return true;
}

bool StagingRecord::MarkDone(std::string_view version) {
  Version* v = Find(version);
  if (v == nullptr) return false;
  v->done = true;
  return true;
}

bool StagingRecord::MarkDropped(std::string_view version) {
  Version* v = Find(version);
  if (v == nullptr) return false;
  v->dropped = true;
  return true;
}

bool StagingRecord::IsPlaced(std::string_view version, std::string_view relativePath) const {
  const File* file = FindFile(version, relativePath);
  return file != nullptr && file->placed;
}

bool StagingRecord::IsRetired(std::string_view version) const {
  const Version* v = Find(version);
  return v != nullptr && v->retiredDone;
}

bool StagingRecord::IsDone(std::string_view version) const {
  const Version* v = Find(version);
  return v != nullptr && v->done;
}

bool StagingRecord::IsDropped(std::string_view version) const {
  const Version* v = Find(version);
  return v != nullptr && v->dropped;
}

bool StagingRecord::AddFile(std::string_view version, std::string_view relativePath, const Sha256Digest& digest) {
  Version* v = Find(version);
  const std::optional<std::string> path = StagedRelativePath(relativePath);
  if (v == nullptr || !path) return false;
  // The new index is files.size() before the push. On a repeat, the slot is replaced whole, so the
  // newer spelling wins and the placed mark is cleared.
  const auto [at, added] = v->byFoldedPath.emplace(Folded(*path), v->files.size());
  if (added) {
    v->files.push_back(File{*path, digest});
  } else {
    v->files[at->second] = File{*path, digest};
  }
  return true;
}

bool StagingRecord::RemoveVersion(std::string_view version) {
  const auto at =
      std::find_if(m_versions.begin(), m_versions.end(), [&](const Version& v) { return v.name == version; });
  if (at == m_versions.end()) return false;
  // Each version owns its index map, so erasing one leaves the indices of the others valid.
  m_versions.erase(at);
  return true;
}

bool StagingRecord::SetDeletionList(std::string_view version, const Sha256Digest& digest) {
  Version* v = Find(version);
  if (v == nullptr) return false;
  v->deletionList = digest;
  return true;
}

bool StagingRecord::AddRetiredEntry(std::string_view version, std::string_view entry) {
  Version* v = Find(version);
  if (v == nullptr || entry.empty()) return false;
  // Blanks and slashes may stand in an entry, because the "retire" line takes the rest of the
  // line. Duplicates are matched exactly, letter case included.
  for (char c : entry) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return false;
  }
  if (std::find(v->retired.begin(), v->retired.end(), entry) != v->retired.end()) return false;
  v->retired.emplace_back(entry);
  return true;
}

std::string StagingRecord::Text() const {
  std::string text;
  const auto line = [&text](std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (std::string_view field : fields) {
      if (!first) text.push_back(' ');
      text.append(field);
      first = false;
    }
    text.append(kLineEnd);
  };
  // Line order matters for ParseEntry: "base" needs nothing before it, a version line comes before
  // its own lines, and "placed" follows the "file" lines.
  line({kStagingRecordHeader});
  // SetBaseVersion accepts only version names, so an empty base means none was set and no "base"
  // line is written.
  if (!m_base.empty()) line({"base", m_base});
  for (const Version& v : m_versions) {
    line({"version", v.name});
    for (const File& f : v.files)
      line({"file", v.name, DigestHex(f.digest), f.path});
    if (v.deletionList) line({"deletes", v.name, DigestHex(*v.deletionList)});
    for (const std::string& entry : v.retired)
      line({"retire", v.name, entry});
    for (const File& f : v.files) {
      if (f.placed) line({"placed", v.name, f.path});
    }
    if (v.retiredDone) line({"retired", v.name});
    if (v.dropped) line({"dropped", v.name});
    if (v.done) line({"done", v.name});
  }
  if (m_updater) line({"updater", DigestHex(*m_updater)});
  return text;
}

bool StagingRecord::HasVersion(std::string_view version) const {
  return Find(version) != nullptr;
}

std::optional<Sha256Digest> StagingRecord::FileDigest(std::string_view version, std::string_view relativePath) const {
  const File* file = FindFile(version, relativePath);
  if (file == nullptr) return std::nullopt;
  return file->digest;
}

std::optional<Sha256Digest> StagingRecord::DeletionListDigest(std::string_view version) const {
  const Version* v = Find(version);
  if (v == nullptr) return std::nullopt;
  return v->deletionList;
}

std::optional<std::vector<std::string>> StagingRecord::RetiredEntries(std::string_view version) const {
  const Version* v = Find(version);
  // A version with no entries reads the same as an older record, so callers fall back to the list
  // file.
  if (v == nullptr || v->retired.empty()) return std::nullopt;
  return v->retired;
}

std::vector<std::string> StagingRecord::Versions() const {
  std::vector<std::string> names;
  for (const Version& v : m_versions)
    names.push_back(v.name);
  return names;
}

std::size_t StagingRecord::FileCount(std::string_view version) const {
  const Version* v = Find(version);
  return v == nullptr ? 0 : v->files.size();
}

std::vector<std::string> StagingRecord::FilePaths(std::string_view version) const {
  std::vector<std::string> paths;
  if (const Version* v = Find(version)) {
    for (const File& file : v->files)
      paths.push_back(file.path);
  }
  return paths;
}

std::optional<StagingRecord> ParseStagingRecord(std::string_view text) {
  std::string_view rest = text;
  std::string_view line;
  // The header must be the first line, exactly.
  if (!NextLine(rest, line) || line != kStagingRecordHeader) return std::nullopt;
  StagingRecord record;
  bool sawUpdater = false;
  // Stops only when the text is used up; each line must parse and end in CR LF.
  while (!rest.empty()) {
    if (!NextLine(rest, line) || !ParseEntry(line, record, sawUpdater)) return std::nullopt;
  }
  return record;
}

const char* RecordTrustText(RecordTrust trust) {
  switch (trust) {
    case RecordTrust::Trusted:
      return "trusted";
    case RecordTrust::NoRecordFile:
      return "no record file";
    case RecordTrust::NoRegistryValue:
      return "no registry value";
    case RecordTrust::DigestMismatch:
      return "digest mismatch";
    case RecordTrust::Malformed:
      return "malformed";
    case RecordTrust::Unreadable:
      return "unreadable";
  }
  // Reached only for a value outside the listed cases.
  return "malformed";
}

LoadedStagingRecord TrustStagingRecord(std::optional<std::string_view> fileBytes,
                                       std::optional<std::string_view> registryValue) {
  LoadedStagingRecord loaded;
  // Checks run in order, and only bytes whose digest the registry value names are parsed, so an
  // untrusted file never reaches the parser.
  if (!fileBytes) {
    loaded.trust = RecordTrust::NoRecordFile;
  } else if (!registryValue) {
    loaded.trust = RecordTrust::NoRegistryValue;
  } else if (!NamesDigest(*registryValue, DigestHex(Sha256Of(*fileBytes)))) {
    loaded.trust = RecordTrust::DigestMismatch;
  } else if (auto record = ParseStagingRecord(*fileBytes)) {
    loaded.trust = RecordTrust::Trusted;
    loaded.record = std::move(*record);
  } else {
    loaded.trust = RecordTrust::Malformed;
  }
  return loaded;
}

}  // namespace qo
