// The updater's one dialog: start-up, progress and apply timers, and the staged-update work.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "afx/afx.h"
#include "common/gradient_progress.h"
#include "common/held_file.h"
#include "common/splash_dialog.h"
#include "common/staging_record.h"
#include "updater/rules/held_retry.h"
#include "updater/src/leftover_copies.h"

struct StagedNode;

class CqoupdaterDlg : public CSplashDialog {
 public:
  // How a staged tree is merged into its installed folder (folder_merge.cpp).
  struct MergeSettings;

  static constexpr UINT_PTR kProgressTimerId = 1224;
  static constexpr UINT kProgressTimerMs = 200;
  static constexpr UINT_PTR kApplyTimerId = 1225;
  static constexpr UINT kApplyTimerMs = 800;

  CqoupdaterDlg();

  // Staged update application (staged_versions.cpp, folder_merge.cpp, deletion_list.cpp).
  int CountStagedFiles();
  void ApplyStagedVersions();
  void MergeDataFolder(const std::wstring& sourceDir);
  void MergeProgramFolder(const std::wstring& sourceDir);
  void ApplyDeletionList(const std::string& version);

 protected:
  // Binds the progress bar (1003) and the version label (1006); run by the base OnInitDialog.
  void DoDataExchange() override;
  BOOL OnInitDialog() override;
  void OnTimer(UINT_PTR id) override;
  void OnClose() override;

 private:
  void ShapeWindowAndShowPicture();
  void RefuseWhilePlayerWindowShows();
  void SetUpProgressBar();
  void CheckOwnPath();
  void ShowInstalledVersion();
  void OnProgressTick();
  void OnApplyTimer();
  int ProgressUpperBound() const;
  void ApplyStagedVersion(const std::string& version);
  // False (logged) when the trusted record does not name the version.
  bool IsRecordedVersion(const std::string& version);
  void RemoveUsedStagingRecord();
  void SettleVersionsFile(bool read, unsigned long openError, const std::vector<std::string>& versions);
  void MergeStagedFolder(const std::wstring& sourceDir, const MergeSettings& settings);
  // The walk returns the number of staged files it moved out of the folder.
  int MergeListedFolder(StagedNode& folder, const std::wstring& sourceDir, const std::wstring& destinationDir,
                        const MergeSettings& settings);
  // destinationAttributes: what is installed at the destination now (INVALID_FILE_ATTRIBUTES: nothing).
  int MergeStagedDirectory(StagedNode& directory, const std::wstring& sourcePath, const std::wstring& destination,
                           DWORD destinationAttributes, const MergeSettings& settings);
  bool MergeStagedFile(const std::wstring& sourcePath, const std::wstring& destination, DWORD destinationAttributes,
                       const MergeSettings& settings);
  // The staged file checked against the record; false (logged) when it is not to be installed.
  bool TakeRecordedFile(const std::wstring& sourcePath, qo::HeldFile& staged);
  bool PutStagedFileInPlace(const qo::HeldFile& staged, const std::wstring& source, const std::wstring& destination,
                            DWORD destinationAttributes, const std::string& narrowDestination, bool viaTemp);

  CGradientProgressCtrl m_progress;
  CStatic m_versionLabel;
  int m_nTotalFiles = 0;
  int m_nRemainingFiles = 0;
  UINT_PTR m_nProgressTimer = 0;
  UINT_PTR m_nApplyTimer = 0;
  bool m_bApplied = false;
  HeldFileBackOff m_heldFileBackOff;
  LeftoverCopies m_leftovers;
  // What the update client staged, loaded once per apply; empty and untrusted otherwise.
  qo::LoadedStagingRecord m_record;
  std::string m_applyingVersion;
  // Versions of which a recorded file is still staged after this run: only these keep a line in
  // the versions file. Files nobody recorded, or altered ones, can never be installed.
  std::set<std::string> m_recordedLeft;
};
