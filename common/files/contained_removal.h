// Deleting an entry below a folder without passing through a link: every folder on the way is
// opened without following a reparse point and held (so it cannot be swapped for a junction
// while the deletion runs), the entry itself is opened the same way, its final path is confirmed
// inside the folder, and it is deleted through that handle. A junction plus an object link
// planted on the way therefore never turns the deletion of a name into the deletion of another
// file.
#pragma once

#include <windows.h>

#include <string>

namespace qo {

// The system error code given when a link (junction, symbolic link, mount point) is in the way,
// or the entry's final path lies outside the folder.
inline constexpr DWORD kLinkInTheWay = ERROR_CANT_ACCESS_FILE;
// ERROR_DIRECTORY_NOT_SUPPORTED, which the MinGW headers lack: a folder where a file is asked for.
inline constexpr DWORD kFolderNotAFile = 336;

enum class EntryKind { File, EmptyFolder };

// Deletes `path`, which must lie below `folder` (both without a trailing backslash; `folder`
// itself may be a link an administrator made). A file must not be a folder
// (kFolderNotAFile) and a folder must be empty; a read-only file loses that
// attribute and goes. 0 when deleted, else the system error code.
DWORD RemoveInside(const std::wstring& folder, const std::wstring& path, EntryKind kind);

}  // namespace qo
