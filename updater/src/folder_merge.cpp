// Moving a staged tree into its installed folder: MergeDataFolder and MergeProgramFolder are
// one walk with two settings. The tree is listed once up front (staged_snapshot.h); every name
// is checked before anything is changed for it (staged_tree.h).
#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "common/files/contained_removal.h"
#include "common/files/held_file.h"
#include "common/log/log.h"
#include "common/staging/staged_check.h"
#include "common/staging/staged_tree.h"
#include "common/paths/staging_paths.h"
#include "common/text/text_convert.h"
#include "updater/rules/merge_rules.h"
#include "updater/rules/placement_outcome.h"
#include "updater/rules/progress_rules.h"
#include "updater/src/apply_steps.h"
#include "updater/src/destination_folder.h"
#include "updater/src/file_placement.h"
#include "updater/src/staged_apply.h"
#include "updater/src/staged_snapshot.h"

namespace qou {

struct StagedApply::MergeSettings {
  const wchar_t* mergeRoot;  // installed folder with its trailing backslash
  const char* directoryMessage;
  const char* fileMessage;
  bool executablesViaTemp;
  bool judgeFolderOwners;  // the data folder's folders, which users could once create
};

namespace {

constexpr StagedApply::MergeSettings kDataMerge{qo::kDataMergeRoot, " - progdata -d (%s) \r\n",
                                                "  -- progdata -f(%d/%d) (%s)\r\n", false, true};
constexpr StagedApply::MergeSettings kProgramMerge{qo::kProgramMergeRoot, " - program -d (%s) \r\n",
                                                   "  -- program -f(%d/%d) (%s)\r\n", true, false};

void LogPlacement(const PlacementOutcome& outcome, const std::string& narrowDestination) {
  for (const std::string& line : PlacementLogLines(outcome, narrowDestination))
    WriteLog(line.c_str());
}

// `directory` keeps its trailing backslash, as logged. Removed through a handle, never through a
// link someone put on the way.
void RemoveEmptiedStagedFolder(const std::wstring& directory) {
  const std::string narrow = qo::ToActiveCodePage(directory);
  const DWORD error =
      qo::RemoveInside(qo::kTempFolderW, directory.substr(0, directory.size() - 1), qo::EntryKind::EmptyFolder);
  if (error == 0)
    WriteLogF("  --- directory is removed(%s)\r\n", narrow.c_str());
  else
    WriteLogF("  --- directory is remove FAIL(%s) reason(%d)\r\n", narrow.c_str(), static_cast<int>(error));
  TheApplySteps().FileStepDone();
}

void LogUnusableDestination(const DestinationFolder& folder, const std::wstring& path) {
  const std::string narrow = qo::ToActiveCodePage(path);
  switch (folder.Status()) {
    case DestinationFolder::State::Link:
      WriteLogF("   --- destination folder is a reparse point, left alone (%s)\r\n", narrow.c_str());
      break;
    case DestinationFolder::State::Foreign:
      WriteLogF("   --- destination folder owned by another account, left alone (%s)\r\n", narrow.c_str());
      break;
    default:
      WriteLogF("   --- destination folder cannot be held, left alone (%s) reason(%d)\r\n", narrow.c_str(),
                static_cast<int>(folder.HoldError()));
      break;
  }
}

void CreateDestinationFolder(const std::wstring& destination, DWORD attributes) {
  if (attributes != INVALID_FILE_ATTRIBUTES) return;
  const std::string narrow = qo::ToActiveCodePage(destination);
  if (CreateDirectoryW(destination.c_str(), nullptr))
    WriteLogF("   -- directory created (%s)\r\n", narrow.c_str());
  else
    WriteLogF("   -- directory create FAIL(%s) reason(%d)\r\n", narrow.c_str(), static_cast<int>(GetLastError()));
  TheApplySteps().FileStepDone();
}

}  // namespace

void StagedApply::MergeDataFolder(const std::wstring& sourceDir) {
  MergeStagedFolder(sourceDir, kDataMerge);
}

void StagedApply::MergeProgramFolder(const std::wstring& sourceDir) {
  MergeStagedFolder(sourceDir, kProgramMerge);
}

void StagedApply::MergeStagedFolder(const std::wstring& sourceDir, const MergeSettings& settings) {
  StagedNode tree;
  if (!ListStagedTree(sourceDir, tree)) {
    WriteLogF("[Updater] DIR(%s) doesn't exist!!\r\n", qo::ToActiveCodePage(sourceDir).c_str());
    return;
  }
  MergeListedFolder(tree, sourceDir, settings.mergeRoot, DestinationFolder::Link::Follow, settings);
}

int StagedApply::MergeListedFolder(StagedNode& folder, const std::wstring& sourceDir,
                                   const std::wstring& destinationDir, DestinationFolder::Link link,
                                   const MergeSettings& settings) {
  const std::wstring destinationFolder = destinationDir.substr(0, destinationDir.size() - 1);
  // Held while its files go in: it cannot be swapped for a link half-way.
  const DestinationFolder installed(destinationFolder, link,
                                    settings.judgeFolderOwners && link == DestinationFolder::Link::Refuse);
  if (!installed.Usable()) {
    LogUnusableDestination(installed, destinationFolder);
    m_progress.FilesHandled(folder.filesLeft);
    // Its files stay staged and recorded, for a run after the folder is put right.
    if (folder.filesLeft > 0) m_recordedLeft.insert(m_applyingVersion);
    return 0;
  }
  int movedOut = 0;
  for (StagedNode& entry : folder.children) {
    const std::wstring entryPath = sourceDir + L"\\" + entry.name;
    const std::wstring destination = destinationDir + entry.name;
    if (entry.reparsePoint) {
      WriteLogF("   --- reparse point left alone (%s)\r\n", qo::ToActiveCodePage(entryPath).c_str());
      continue;
    }
    const DWORD destinationAttributes = installed.Attributes(entry.name);
    if (qo::IsReparsePoint(destinationAttributes)) {
      // Neither entered nor replaced: what it leads to is not the installation's.
      WriteLogF("   --- destination is a reparse point, left alone (%s)\r\n",
                qo::ToActiveCodePage(destination).c_str());
      m_progress.FilesHandled(entry.directory ? entry.filesLeft : 1);
      m_recordedLeft.insert(m_applyingVersion);
      continue;
    }
    if (entry.directory) {
      const int moved = MergeStagedDirectory(entry, entryPath, destination, destinationAttributes, settings);
      folder.filesLeft -= moved;
      movedOut += moved;
      continue;
    }
    const DestinationState state{destinationAttributes, installed.Attributes(entry.name + L".tmp")};
    if (MergeStagedFile(entryPath, destination, state, settings)) {
      --folder.filesLeft;
      ++movedOut;
    }
    // Only the file's own folder is tested, never its parents.
    if (folder.filesLeft == 0) RemoveEmptiedStagedFolder(sourceDir + L"\\");
  }
  return movedOut;
}

int StagedApply::MergeStagedDirectory(StagedNode& directory, const std::wstring& sourcePath,
                                      const std::wstring& destination, DWORD destinationAttributes,
                                      const MergeSettings& settings) {
  WriteLogF(settings.directoryMessage, qo::ToActiveCodePage(sourcePath).c_str());
  CreateDestinationFolder(destination, destinationAttributes);
  return MergeListedFolder(directory, sourcePath, destination + L"\\", DestinationFolder::Link::Refuse, settings);
}

bool StagedApply::MergeStagedFile(const std::wstring& sourcePath, const std::wstring& destination,
                                  const DestinationState& installed, const MergeSettings& settings) {
  const int total = m_progress.Total();
  WriteLogF(settings.fileMessage, FileOrdinal(total, m_progress.Remaining()), total,
            qo::ToActiveCodePage(sourcePath).c_str());
  std::string source;
  std::string target;
  bool movedOut = false;
  switch (qo::CheckStagedFile(sourcePath, destination, source, target)) {
    case qo::StagedFileCheck::Usable: {
      qo::HeldFile staged;
      if (!TakeRecordedFile(sourcePath, staged)) break;
      const PathTarget* pathTarget = nullptr;
      if (const CopyDecision decision = DecideStagedCopy(sourcePath, destination, installed, pathTarget);
          decision != CopyDecision::Place) {
        movedOut = DropStagedCopy(staged, sourcePath, decision, *pathTarget);
        break;
      }
      if (!RecordContestedStep(pathTarget)) {
        m_recordedLeft.insert(m_applyingVersion);
        break;
      }
      movedOut = PutStagedFileInPlace(std::move(staged), sourcePath, destination, installed, target,
                                      settings.executablesViaTemp && TakesTempRoute(target));
      break;
    }
    case qo::StagedFileCheck::PathTooLong:
      WriteLogF("   --- path too long, file left in place (%s)\r\n", source.c_str());
      break;
  }
  m_progress.FilesHandled(1);
  return movedOut;
}

// Held from here until it is in place: nobody can swap its content after the check.
bool StagedApply::TakeRecordedFile(const std::wstring& sourcePath, qo::HeldFile& staged) {
  // A scanner opening the new file holds it for a moment: waited for within the run's budget.
  LoggedHeldWait wait;
  HeldFileRetry retry(m_heldFileBackOff, wait);
  qo::CheckedStagedFile checked;
  retry.Run([&] {
    checked = qo::CheckStagedFile(m_record.record, m_applyingVersion, sourcePath);
    return checked.check == qo::StagedCheck::Unreadable ? checked.openError : 0ul;
  });
  if (checked.check == qo::StagedCheck::Recorded) {
    staged = std::move(checked.file);
    return true;
  }
  WriteLogF("   --- staged file %s, left in place (%s)\r\n", qo::StagedCheckText(checked.check),
            qo::ToActiveCodePage(sourcePath).c_str());
  // Someone holds it open: it is still the recorded file, for a later run.
  if (checked.check == qo::StagedCheck::Unreadable) m_recordedLeft.insert(m_applyingVersion);
  // Not the recorded bytes: this version can never be installed in full.
  if (checked.check == qo::StagedCheck::Altered) m_neverInFull.insert(m_applyingVersion);
  return false;
}

// Where a later version stages or retires the same path, this copy goes in only on the way to
// that version's own step; once that step is done, it would put older content over newer or bring
// a retired file back, in this run or any later one.
CopyDecision StagedApply::DecideStagedCopy(const std::wstring& sourcePath, const std::wstring& destination,
                                           const DestinationState& installed, const PathTarget*& target) const {
  const std::wstring versionFolder = qo::FromActiveCodePage(qo::VersionFolderPath(m_applyingVersion)) + L"\\";
  if (sourcePath.size() <= versionFolder.size()) return CopyDecision::Place;
  const std::wstring below = sourcePath.substr(versionFolder.size());
  const std::string key = UpdateTarget::KeyOfStagedPath(qo::ToUtf8(below));
  target = m_target.Of(key);
  return m_target.DecideCopy(
      m_applyingVersion, key,
      [&](const PathTarget& t) {
        // The later version's own step is still to come unless the record says it is done: what
        // the temp folder holds under its names does not count.
        if (t.absent) return !m_record.record.IsRetired(t.version);
        return !m_record.record.IsPlaced(t.version, t.path);
      },
      [&](const PathTarget& t) {
        if (t.absent) return installed.attributes == INVALID_FILE_ATTRIBUTES;
        if (installed.attributes == INVALID_FILE_ATTRIBUTES) return false;
        const qo::HeldFile file =
            qo::HeldFile::Open(destination, qo::HeldFile::Use::Read, qo::HeldFile::Reach::InstalledPath);
        const std::optional<qo::Sha256Digest> digest = file.Digest();
        return digest && *digest == t.digest;
      });
}

// The version's copy is the path's target, and an earlier version's copy waits for it: the step is
// marked done before it is taken, so that the earlier copy is dropped from then on, in this run or
// any later one, whatever the temp folder holds. Marked early, it is still sound: this copy stays
// staged until it is in place, and it is the path's target, so it is placed whatever the mark.
bool StagedApply::RecordContestedStep(const PathTarget* target) {
  if (target == nullptr || target->absent || !target->contested || target->version != m_applyingVersion ||
      m_record.record.IsPlaced(target->version, target->path))
    return true;
  return RecordMark([&](qo::StagingRecord& record) { record.MarkPlaced(target->version, target->path); },
                    "copy placed");
}

// Through the handle that held it since its check; true when it is gone from the staging area.
bool StagedApply::DropStagedCopy(const qo::HeldFile& staged, const std::wstring& sourcePath, CopyDecision decision,
                                 const PathTarget& target) {
  const std::string logged = qo::ToActiveCodePage(sourcePath);
  const bool dropped = staged.Remove();
  const DWORD error = dropped ? 0 : GetLastError();
  if (dropped) NoteProgress();
  std::string why;
  if (target.absent)
    why = "   --- staged copy obsolete, version(" + target.version + ") retires the file";
  else if (decision == CopyDecision::DropObsolete)
    why = "   --- staged copy obsolete, version(" + target.version + ") stages it later";
  else
    why = "   --- installed file already holds version(" + target.version + ")'s copy";
  if (dropped)
    WriteLogF("%s, dropped (%s)\r\n", why.c_str(), logged.c_str());
  else
    WriteLogF("%s, not dropped (%s) reason(%d)\r\n", why.c_str(), logged.c_str(), static_cast<int>(error));
  TheApplySteps().FileStepDone();
  return dropped;
}

bool StagedApply::PutStagedFileInPlace(qo::HeldFile staged, const std::wstring& source, const std::wstring& destination,
                                       const DestinationState& installed, const std::string& narrowDestination,
                                       bool executableLog) {
  const PlacementOutcome outcome = PlaceStagedFile(staged, destination, installed, executableLog, m_heldFileBackOff);
  LogPlacement(outcome, narrowDestination);
  if (outcome.Placed()) {
    NoteProgress();
    m_leftovers.DropOlder(destination);
  }
  if (!outcome.StagedRemains()) return true;
  m_leftovers.Remember(destination, source, std::move(staged));
  m_recordedLeft.insert(m_applyingVersion);
  return false;
}

}  // namespace qou
