// Installing the staged versions: counting their files, then for each version of the versions
// file in order its deletion list, its data tree and its program tree, each file checked against
// the staging record first; what cannot be installed stays staged for a later run.
#pragma once

#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/files/held_file.h"
#include "common/staging/staging_record.h"
#include "updater/rules/held_retry.h"
#include "updater/rules/update_target.h"
#include "updater/src/apply_progress.h"
#include "updater/src/destination_folder.h"
#include "updater/src/file_placement.h"
#include "updater/src/leftover_copies.h"

namespace qou {

struct StagedNode;

class StagedApply {
 public:
  explicit StagedApply(ApplyProgress& progress) : m_progress(progress) {}
  StagedApply(const StagedApply&) = delete;
  StagedApply& operator=(const StagedApply&) = delete;

  // The files of every listed version (staged_apply.cpp).
  int CountStagedFiles();
  // Whether the versions file lists a version: the apply then runs though no file was counted,
  // since a deletion list an earlier run kept is still to apply, or a run killed after its last
  // file left the versions file and the record to settle.
  bool ApplyPending() const { return m_applyPending; }
  // Applies every listed version and settles the versions file (staged_apply.cpp).
  void ApplyStagedVersions();
  // The two staged trees into their installed folders (folder_merge.cpp).
  void MergeDataFolder(const std::wstring& sourceDir);
  void MergeProgramFolder(const std::wstring& sourceDir);
  // The files one version retires (deletion_list.cpp). Held ones are retried within the run's
  // budget; a list not applied in full stays, with its version, for a later run.
  void ApplyDeletionList(const std::string& version);
  // Carries out the lines (the active code page's spelling) whose path ends absent; true when a
  // listed file is held.
  bool RemoveRetiredFiles(const std::vector<std::string>& lines);

  // How a staged tree is merged into its installed folder (folder_merge.cpp).
  struct MergeSettings;

 private:
  void ApplyStagedVersion(const std::string& version);
  // False (logged) when the trusted record does not name the version.
  bool IsRecordedVersion(const std::string& version);
  enum class ProgramsCheck {
    Ours,      // every staged launcher, updater and player is our publisher's, or the check is off
    HeldBack,  // one cannot be checked now (held): the version waits for a later run
    Refused,   // one is not our publisher's, or not the recorded file: it can never be installed
  };
  // Whether the programs the version stages are signed by the updater's own signer
  // (staged_programs.cpp); `why` says what refused or held one back. Logged.
  ProgramsCheck CheckStagedPrograms(const std::string& version, std::string& why);

  // --- The record of progress (recorded_progress.cpp) ---

  // Stores the record as `mark` changes it; the run goes on with the change only once it is
  // stored. False (logged with `step`) when it could not be.
  bool RecordMark(const std::function<void(qo::StagingRecord&)>& mark, const char* step);
  // The first thing put in place, dropped or retired in this run: the resume count starts again
  // right away, so a run killed later still counts as progress.
  void NoteProgress();
  void RebuildTarget();
  // Versions finished in this run, while the record stays for others: marked done.
  void MarkFinishedVersions(const std::vector<std::string>& applied, const std::vector<std::string>& left);
  // A version that can never be installed is recorded as dropped, said in the log, and the
  // installed version's label goes back to the last version installed in full.
  void SettleRefusedVersion(const std::string& version, const std::string& why);
  // What a dropped version left is cleared away, in every run until it is done: its folder moved
  // aside, its list removed, and what the versions before it retire, now that it stages nothing,
  // retired.
  void ClearDroppedVersion(const std::string& version);
  void SetLabelBack();
  // False (logged) when the data folder may not be written through.
  bool DataFolderTakesFiles(const std::string& version, const std::string& dataTree);
  // False (logged, moved aside when it can be) when the version folder is a stranger's.
  bool VersionFolderIsStagers(const std::string& version);
  void RemoveUsedStagingRecord();
  void SettleVersionsFile(bool read, unsigned long openError, const std::vector<std::string>& versions);
  void MergeStagedFolder(const std::wstring& sourceDir, const MergeSettings& settings);
  // The walk returns the number of staged files it moved out of the folder.
  int MergeListedFolder(StagedNode& folder, const std::wstring& sourceDir, const std::wstring& destinationDir,
                        DestinationFolder::Link link, const MergeSettings& settings);
  // destinationAttributes: what is installed at the destination now (INVALID_FILE_ATTRIBUTES: nothing).
  int MergeStagedDirectory(StagedNode& directory, const std::wstring& sourcePath, const std::wstring& destination,
                           DWORD destinationAttributes, const MergeSettings& settings);
  bool MergeStagedFile(const std::wstring& sourcePath, const std::wstring& destination,
                       const DestinationState& installed, const MergeSettings& settings);
  // The staged file checked against the record; false (logged) when it is not to be installed.
  bool TakeRecordedFile(const std::wstring& sourcePath, qo::HeldFile& staged);
  // Whether the copy goes in, or is dropped since the installed file holds its path's target or
  // the version it would be followed by is past (update_target.h).
  CopyDecision DecideStagedCopy(const std::wstring& sourcePath, const std::wstring& destination,
                                const DestinationState& installed, const PathTarget*& target) const;
  // False (logged) when the step an earlier copy waits for could not be recorded.
  bool RecordContestedStep(const PathTarget* target);
  bool DropStagedCopy(const qo::HeldFile& staged, const std::wstring& sourcePath, CopyDecision decision,
                      const PathTarget& target);
  // Takes the held file: a copy that stays staged is kept held for dropping it later.
  bool PutStagedFileInPlace(qo::HeldFile staged, const std::wstring& source, const std::wstring& destination,
                            const DestinationState& installed, const std::string& narrowDestination,
                            bool executableLog);

  ApplyProgress& m_progress;
  HeldFileBackOff m_heldFileBackOff;
  LeftoverCopies m_leftovers;
  // What the update client staged, loaded once per apply; empty and untrusted otherwise.
  qo::LoadedStagingRecord m_record;
  // What the record makes of every installed path: the run converges towards it.
  UpdateTarget m_target;
  std::string m_applyingVersion;
  // Versions of which a recorded file is still staged after this run: only these keep a line in
  // the versions file. Files nobody recorded, or altered ones, can never be installed.
  std::set<std::string> m_recordedLeft;
  // Versions whose recorded deletion list is not applied in full (a listed file or the list held):
  // they keep their line and their list, staged files or not.
  std::set<std::string> m_listsLeft;
  bool m_applyPending = false;
  bool m_publisherCheckOffLogged = false;
  // Something was put in place, dropped as obsolete or retired in this run.
  bool m_madeProgress = false;
  // The recorded versions in record order as loaded, and those of them that can never be
  // installed in full (refused, or a recorded copy altered): the label follows the first of these.
  std::vector<std::string> m_loadedOrder;
  std::set<std::string> m_neverInFull;
  std::string m_labelWritten;
};

}  // namespace qou
