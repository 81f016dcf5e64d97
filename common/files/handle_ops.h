// File operations made through a handle this process holds, never by a name looked up again:
// what was opened and checked is what is renamed or deleted. Names below C:\Windows\Temp and
// C:\ProgramData can be prepared by other users, so the elevated programs act on handles.
#pragma once

#include <windows.h>

#include <string>

#include "common/base/win_handle.h"

namespace qo {

inline constexpr DWORD kLinkNotRemovable = ERROR_CANT_ACCESS_FILE;

// Renames the file or folder behind `handle` (opened with DELETE access) to `destination`;
// `replaceExisting` puts it over an existing file in one step. False with the system error code
// in GetLastError().
bool RenameByHandle(HANDLE handle, const std::wstring& destination, bool replaceExisting);

// Marks the file or empty folder behind `handle` (opened with DELETE access) for deletion; it
// goes when the last handle closes.
bool DeleteByHandle(HANDLE handle);

// The entry at `path` itself, a link or junction there included, opened for deletion without
// following it; folders too. Shared for reading and writing, not for deleting.
UniqueHandle OpenEntryForDelete(const std::wstring& path);

// Removes whatever is at `path` (a file, an empty folder or a link, never what a link points
// to). True when it is gone or was never there; else false with the system error code in
// GetLastError(): kLinkNotRemovable for a link the system cannot open as itself. For fixed names
// that a stranger may have taken first.
bool RemoveEntryWithoutFollowing(const std::wstring& path);

// A fresh name beside `path`: the name followed by "_aside_" and 16 hex digits.
std::wstring AsideName(const std::wstring& path);

// Moves the entry behind `entry` (opened with DELETE access and without following a link), found
// at `path`, to AsideName(path), which `aside` receives. False with the system error code in
// GetLastError(): kLinkNotRemovable for a link the system opened as its target.
bool MoveEntryAside(HANDLE entry, const std::wstring& path, std::wstring& aside);

// A folder or a link that has taken a fixed name is renamed, unentered, to the name followed by
// "_aside_" and 16 hex digits, which `aside` receives. False when nothing was moved: nothing or a
// plain file is there (GetLastError() 0), or the rename failed (its system error code).
bool MoveFolderAside(const std::wstring& path, std::wstring& aside);

// Clears the read-only attribute of the entry behind `handle` (opened with FILE_WRITE_ATTRIBUTES),
// whose attributes are `attributes`: a read-only file refuses deletion and replacement with
// error 5, which is also what a file held open gives. True when it was not set or is cleared now.
bool ClearReadOnly(HANDLE handle, DWORD attributes);

// The same for the file at `path`, opened without following a link: a link, or a name whose handle
// leads elsewhere, is left alone (false, kLinkNotRemovable). True when nothing is there either;
// else false with the system error code in GetLastError().
bool ClearReadOnlyWithoutFollowing(const std::wstring& path);

// The entry at `path` itself, a link or junction there included, opened only to read its
// attributes and owner; folders too. Shared for everything.
UniqueHandle OpenEntryToRead(const std::wstring& path);

// True when the entry is a link by the attributes its handle gives (`handleAttributes`) or by its
// name: some systems open a link's target even when asked not to follow it, and the name still
// shows what it is.
bool ShowsALink(DWORD handleAttributes, const std::wstring& path);

// The attributes of the entry behind the handle; INVALID_FILE_ATTRIBUTES on failure.
DWORD AttributesOf(HANDLE handle);

// The path the system gives for the handle, in the "\\?\C:\..." form; "" on failure.
std::wstring FinalPathOf(HANDLE handle);

// True when `finalPath` (as FinalPathOf gives it) names `path` (a full "C:\..." path of long
// names) in any letter case.
bool IsSamePath(const std::wstring& finalPath, const std::wstring& path);

}  // namespace qo
