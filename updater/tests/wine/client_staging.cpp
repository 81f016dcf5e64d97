/*
 * Plays the update client's part for the Wine sequence tests: it stages each version's package
 * below its temp folder, lists the version in the versions file and records its files, hashes and
 * deletion list in the staging record. RunUpdateClient loads the record once and keeps a trusted
 * record's versions. Then, for each version, it rewrites the versions file, moves any earlier
 * folder aside and extracts the package, and only after that calls RecordVersion. RecordVersion
 * stores the record, writes the deletion list and stores the record again, then writes the
 * installed label.
 */
#include "client_staging.h"

#include <windows.h>

#include <algorithm>

#include "common/files/sha256.h"
#include "common/staging/staging_record.h"
#include "common/staging/staging_record_store.h"
#include "common/text/text_convert.h"
#include "updater_fixture.h"

namespace qoutest::sequence {
namespace {

// A refused version's package puts this path first and gives it the unsigned player content passed
// in.
const std::wstring kStagedPlayer = L"Program Files\\Quelto Player\\MivoPlayer.exe";

std::wstring StagedBelow(const std::vector<Slot>& pool, SlotName name) {
  return (pool[name.slot].program ? L"Program Files\\Quelto Player\\" : L"ProgramData\\Quelto Player\\") +
         NameOf(pool, name);
}

std::wstring ListEntry(const std::vector<Slot>& pool, SlotName name, bool slashes) {
  std::wstring entry = StagedBelow(pool, name);
  // With slashes, "Program Files\Quelto Player\a.dll" is written as "Program Files/Quelto
  // Player/a.dll".
  if (slashes) std::replace(entry.begin(), entry.end(), L'\\', L'/');
  return entry;
}

std::string Lines(const std::vector<std::string>& versions) {
  std::string text;
  for (const std::string& version : versions)
    text += version + "\r\n";
  return text;
}

// The package's files in archive order: a refused version's player first.
std::vector<std::pair<std::wstring, std::string>> PackageFiles(const Version& v, const std::vector<Slot>& pool,
                                                               const std::string& unsignedPlayer) {
  std::vector<std::pair<std::wstring, std::string>> files;
  if (v.refused) files.emplace_back(kStagedPlayer, unsignedPlayer);
  for (const SlotFile& file : v.staged)
    files.emplace_back(StagedBelow(pool, file.name), file.content);
  return files;
}

bool Store(const qo::StagingRecord& record, std::string& problem) {
  DWORD error = 0;
  if (qo::StoreStagingRecord(record, error)) return true;
  problem = "record not stored, error " + std::to_string(error);
  return false;
}

// Whatever holds the version's folder name goes aside first; false when it cannot.
bool FreshVersionFolder(const std::string& version, const std::string& asideSuffix) {
  const std::wstring folder = VersionFolder(qotest::Widen(version));
  if (!qotest::PathExists(folder)) return true;
  // MoveFileExW with no flags fails when the aside name already exists, and then this returns
  // false.
  return MoveFileExW(folder.c_str(), (folder + qotest::Widen(asideSuffix)).c_str(), 0) != FALSE;
}

// The version's entries replace any it had, its deletion list is written anew, then the label.
bool RecordVersion(qo::StagingRecord& record, const Version& v, const std::vector<Slot>& pool,
                   const std::string& unsignedPlayer, std::string& problem) {
  // Removing the version first makes a restaged version's entries replace its old ones instead of
  // adding to them.
  record.RemoveVersion(v.name);
  bool recorded = record.AddVersion(v.name);
  for (const auto& [below, content] : PackageFiles(v, pool, unsignedPlayer))
    recorded = record.AddFile(v.name, qo::ToUtf8(below), qo::Sha256Of(content)) && recorded;
  if (!recorded) problem = "version " + v.name + " not recordable";
  if (!recorded || !Store(record, problem)) return false;
  // The earlier list goes first, so a version with no retired entries leaves no list behind.
  DeleteFileW(DeletionListPath(v.name).c_str());
  if (!v.retired.empty()) {
    std::string listBytes;
    for (const SlotName& name : v.retired)
      listBytes += qo::ToActiveCodePage(ListEntry(pool, name, v.slashes)) + "\r\n";
    PutFile(DeletionListPath(v.name), listBytes);
    record.SetDeletionList(v.name, qo::Sha256Of(listBytes));
    for (const SlotName& name : v.retired)
      record.AddRetiredEntry(v.name, qo::ToUtf8(ListEntry(pool, name, v.slashes)));
    if (!Store(record, problem)) return false;
  }
  // A label failure alone is enough to make the result false, because success means problem is
  // still empty.
  if (!qotest::PutInstalledLabel(qotest::Widen(v.name))) problem = "label not written";
  return problem.empty();
}

}  // namespace

std::wstring InstalledPath(const std::vector<Slot>& pool, SlotName name) {
  return (pool[name.slot].program ? kX86 : kData) + L"\\" + NameOf(pool, name);
}

std::wstring StagedPath(const std::string& version, const std::vector<Slot>& pool, SlotName name) {
  return VersionFolder(qotest::Widen(version)) + L"\\" + StagedBelow(pool, name);
}

std::wstring DeletionListPath(const std::string& version) {
  return kTemp + L"\\mz_" + qotest::Widen(version) + L"_deletes.txt";
}

ClientOutcome RunUpdateClient(const ClientRun& run, const std::vector<Slot>& pool, const std::string& unsignedPlayer) {
  ClientOutcome outcome;
  const qo::LoadedStagingRecord old = qo::LoadStagingRecord();
  // Only a record that cannot be read now stops the run; one that vouches for nothing is replaced.
  if (old.trust == qo::RecordTrust::Unreadable) {
    outcome.stopped = true;
    return outcome;
  }
  // An untrusted record is replaced by an empty one.
  qo::StagingRecord record = old.IsTrusted() ? old.record : qo::StagingRecord();
  std::vector<std::string> kept = record.Versions();
  // A record started afresh names the version installed before it, for a refusal to go back to.
  if (kept.empty()) record.SetBaseVersion(qotest::Narrow(qotest::InstalledLabel().value_or(L"")));
  if (kept.empty()) DeleteFileW(kVersionsFile.c_str());
  if (!Store(record, outcome.problem)) return outcome;
  std::string listed = Lines(kept);
  if (!kept.empty()) PutFile(kVersionsFile, listed);
  for (std::size_t i = 0; i < run.versions.size(); ++i) {
    const Version& v = run.versions[i];
    // A kept version staged again is listed once, where this run stages it.
    if (const auto at = std::find(kept.begin(), kept.end(), v.name); at != kept.end()) {
      const std::size_t keptSize = Lines(kept).size();
      kept.erase(at);
      listed = Lines(kept) + listed.substr(keptSize);
    }
    listed += v.name + "\r\n";
    // The version is listed before its folder is touched, so a run that stops later still lists
    // it.
    PutFile(kVersionsFile, listed);
    const bool last = i + 1 == run.versions.size();
    if (!FreshVersionFolder(v.name, run.asideSuffix)) return outcome;
    const auto files = PackageFiles(v, pool, unsignedPlayer);
    // The cut-off applies to the last version only. For example, 5 files with cutOffAfter 2 stage
    // the first two, and min caps a count above the total.
    const std::size_t extracted = last && run.cutOffAfter ? std::min(*run.cutOffAfter, files.size()) : files.size();
    for (std::size_t f = 0; f < extracted; ++f)
      StageFile(qotest::Widen(v.name), files[f].first, files[f].second);
    // A cut-off version stays listed and partly staged, but it is never recorded or added to
    // staged.
    if (last && run.cutOffAfter) return outcome;
    if (!RecordVersion(record, v, pool, unsignedPlayer, outcome.problem)) return outcome;
    outcome.staged.push_back(v.name);
  }
  return outcome;
}

}  // namespace qoutest::sequence
