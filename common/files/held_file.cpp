/*
 * Opens an existing file with a handle shared only for reading, then checks through that handle
 * that it is a plain file reached the way the path names it before anything uses it. If the check
 * fails, the handle is closed and kNotReachedExactly is recorded. Every later step (digest,
 * reading, copying, renaming, deleting, owner lookup) goes through that same held handle, so it
 * acts on the file that was checked. ReadEach always restarts at offset zero, so Digest, ReadAll
 * and CopyToNew may be called in any order and more than once. Renaming and deleting need the
 * DELETE access that Use::ReadAndMove adds.
 */
#include "common/files/held_file.h"

#include "common/files/handle_ops.h"
#include "common/files/security_info.h"
#include "common/text/text_convert.h"

#include <vector>

namespace qo {
namespace {

// A file of 150 KiB is read in blocks of 65536, 65536 and 22528 bytes, and then a read of zero
// bytes ends it.
constexpr DWORD kReadBlock = 64 * 1024;

// READ_CONTROL lets OwnerSid read the security descriptor through the handle. DELETE is asked for
// only with ReadAndMove, because renaming or deleting by handle needs it.
DWORD AccessFor(HeldFile::Use use) {
  const DWORD read = GENERIC_READ | READ_CONTROL;
  return use == HeldFile::Use::ReadAndMove ? read | DELETE : read;
}

// Checks by name each prefix that ends before a backslash, starting the search at offset 3 so that
// "C:\" itself is skipped: for "C:\a\b\f.exe" it asks "C:\a" and then "C:\a\b". A folder that
// cannot be read, or that is a reparse point, fails the whole path. The last name is not asked,
// since the handle already showed it is no link.
bool NoLinkOnTheWay(const std::wstring& path) {
  for (std::size_t slash = path.find(L'\\', 3); slash != std::wstring::npos; slash = path.find(L'\\', slash + 1)) {
    const DWORD attributes = GetFileAttributesW(path.substr(0, slash).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
  }
  return true;
}

// What was opened is the file the path names: no link at the name (opened as itself), and for
// Exactly no link on the way (the system's own path for the handle is the same) and no second
// name that a stranger could have made for another file.
bool IsReachedAsAsked(HANDLE handle, const std::wstring& path, HeldFile::Reach reach) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return false;
  // A link or a folder is refused whichever reach was asked for.
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) return false;
  // InstalledPath stops here, so links among the folders on the way and extra hard-link names are
  // accepted.
  if (reach == HeldFile::Reach::InstalledPath) return true;
  if (info.nNumberOfLinks != 1) return false;
  const std::wstring finalPath = FinalPathOf(handle);
  // Some systems give no final path for a path longer than MAX_PATH: the folders on the way are
  // then asked by name.
  return finalPath.empty() ? NoLinkOnTheWay(path) : IsSamePath(finalPath, path);
}

}  // namespace

HeldFile HeldFile::Open(const std::wstring& path, Use use, Reach reach) {
  HeldFile file;
  // With only FILE_SHARE_READ shared, the open fails while anyone holds the file for writing or
  // deleting, and nobody can gain such access while it is held. FILE_FLAG_OPEN_REPARSE_POINT opens
  // a link at the name as itself, so the check below can see it.
  file.m_handle = UniqueHandle(CreateFileW(path.c_str(), AccessFor(use), FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.m_handle) {
    file.m_openError = GetLastError();
  } else if (!IsReachedAsAsked(file.m_handle.Get(), path, reach)) {
    // Closing the handle makes IsOpen false, so no operation can reach a file that failed the
    // check.
    file.m_handle.Reset();
    file.m_openError = kNotReachedExactly;
  }
  return file;
}

HeldFile HeldFile::Open(const std::string& path, Use use, Reach reach) {
  return Open(FromActiveCodePage(path), use, reach);
}

std::string HeldFile::OwnerSid() const {
  // The owner is read through the held handle, so a rename or a replacement at the path since Open
  // does not change the answer.
  const std::optional<FolderSecurity> security = IsOpen() ? ReadSecurity(m_handle.Get()) : std::nullopt;
  return security ? security->ownerSid : std::string();
}

// Meaningful only after a failed Open; ERROR_PATH_NOT_FOUND covers a missing folder on the way.
bool HeldFile::IsMissing() const {
  return m_openError == ERROR_FILE_NOT_FOUND || m_openError == ERROR_PATH_NOT_FOUND;
}

template <class Take>
bool HeldFile::ReadEach(Take take) const {
  if (!IsOpen()) return false;
  LARGE_INTEGER start{};
  // Every read through this handle shares one file pointer, so it is moved back to the start each
  // time. Without this, a Digest after ReadAll would hash nothing.
  if (!SetFilePointerEx(m_handle.Get(), start, nullptr, FILE_BEGIN)) return false;
  std::vector<char> block(kReadBlock);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(m_handle.Get(), block.data(), kReadBlock, &read, nullptr)) return false;
    if (read == 0) return true;
    take(block.data(), read);
  }
}

std::optional<Sha256Digest> HeldFile::Digest() const {
  Sha256 hash;
  if (!ReadEach([&hash](const char* data, DWORD size) { hash.Update(data, size); })) return std::nullopt;
  return hash.Finish();
}

std::optional<std::string> HeldFile::ReadAll() const {
  std::string content;
  if (!ReadEach([&content](const char* data, DWORD size) { content.append(data, size); })) return std::nullopt;
  return content;
}

bool HeldFile::MoveTo(const std::wstring& destination) const {
  return Rename(destination, false);
}

bool HeldFile::ReplaceTo(const std::wstring& destination) const {
  return Rename(destination, true);
}

bool HeldFile::Rename(const std::wstring& destination, bool replaceExisting) const {
  if (!IsOpen()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return RenameByHandle(m_handle.Get(), destination, replaceExisting);
}

NewFile HeldFile::CopyToNew(const std::wstring& destination) const {
  NewFile copy = NewFile::Create(destination);
  if (!copy.IsOpen()) {
    SetLastError(copy.CreateError());
    return copy;
  }
  DWORD error = 0;
  // The first failed Write keeps its error and later blocks are skipped while reading goes on. A
  // failure with GetLastError 0 becomes ERROR_WRITE_FAULT so that `error` stays nonzero.
  const bool read = ReadEach([&](const char* data, DWORD size) {
    if (error == 0 && !copy.Write(std::string_view(data, size)))
      error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
  });
  // With no write failure, a read failure keeps ReadFile's error.
  if (!read && error == 0) error = GetLastError();
  if (error == 0 && !copy.Flush()) error = GetLastError();
  if (error == 0) return copy;
  copy.Remove();  // a partial copy must not stay under that name
  // Closing after Remove lets the deletion happen and leaves the returned NewFile not open, which
  // is how the caller sees the failure. The error is set again afterwards because closing may
  // overwrite it.
  copy.Close();
  SetLastError(error);
  return copy;
}

bool HeldFile::Remove() const {
  if (!IsOpen()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return DeleteByHandle(m_handle.Get());
}

}  // namespace qo
