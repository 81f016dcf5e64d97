// What of a staged version the updater may apply, for the updater that applies it and for the
// launcher that resumes an update the updater left unfinished. Staged names come from a package
// and the updater runs elevated, so a name is used only when it converts to the active code page
// exactly, reparse points (junctions, symbolic links) are never entered or moved, and paths must
// fit the narrow file calls.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/files/directory_listing.h"  // IsReparsePoint
#include "common/paths/staging_paths.h"      // kDataMergeRoot, kProgramMergeRoot
#include "common/text/text_convert.h"        // NarrowExactly

namespace qo {

enum class StagedFileCheck { Usable, PathTooLong };

// A staged file and its destination: both (the destination with room for ".tmp" after it) fit
// the path limits. Fills the narrow forms of both paths for log lines; a name the active code
// page cannot spell is still usable, since files are placed through their wide paths.
StagedFileCheck CheckStagedFile(const std::wstring& source, const std::wstring& destination, std::string& narrowSource,
                                std::string& narrowDestination);

// True when a staged tree (no trailing backslash) holds a file the merge would move to
// mergeRoot: stops at the first one. Reparse points and directories whose path does not convert
// exactly are not entered.
bool HoldsUsableStagedFile(const std::wstring& tree, const std::wstring& mergeRoot);

// True when the version folder C:\Windows\Temp\<version> is a plain folder whose staged data
// tree or staged program tree holds a usable file; no folder on the way is a reparse point.
bool VersionHoldsStagedFiles(const std::string& version);

// Whether the folders on the way from the version folder down to a staged tree are plain
// folders (present and not reparse points): the version folder itself, then each level below.
bool IsPlainStagedPath(const std::wstring& versionFolder, std::wstring_view below);

// The versions (lines of the versions file) whose folders still hold staged files, in order.
std::vector<std::string> VersionsWithStagedFiles(const std::vector<std::string>& versions);

// The lines of the versions file that name plain folders and still have work left: staged files
// in their folders, or their deletion list, which the updater keeps while a listed file is held.
// Empty when the file does not open.
std::vector<std::string> VersionsLeftToApply();

}  // namespace qo
