/*
 * Creates a file exclusively, with no sharing and with DELETE access, so that one handle can
 * write, flush, rename over a destination and mark the file deleted. WriteFileAnew strings these
 * steps together: clear the scratch name without following links, create, write, flush, then
 * replace the target in one rename, removing the new file on any failure. ReadWithoutFollowing
 * returns content only when its handle is a single-named plain file at exactly the path asked for.
 */
#include "common/files/new_file.h"

#include "common/files/handle_ops.h"

namespace qo {

NewFile NewFile::Create(const std::wstring& path) {
  NewFile file;
  // Share mode 0 keeps anyone else from opening the file while it is held. CREATE_NEW fails on any
  // existing name, a link included, rather than writing through it.
  file.m_handle = UniqueHandle(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.m_handle) file.m_createError = GetLastError();
  return file;
}

bool NewFile::Write(std::string_view bytes) const {
  while (!bytes.empty()) {
    // WriteFile takes a DWORD count, so the bytes go in pieces of at most 0x40000000: a 3 GiB
    // buffer takes three calls.
    const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(m_handle.Get(), bytes.data(), chunk, &written, nullptr)) return false;
    // A success that wrote nothing would loop forever, so it is turned into a failure.
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    // After a short write, the rest goes in the next call.
    bytes.remove_prefix(written);
  }
  return true;
}

bool NewFile::Flush() const {
  return FlushFileBuffers(m_handle.Get()) != 0;
}

bool NewFile::ReplaceTo(const std::wstring& destination) const {
  return RenameByHandle(m_handle.Get(), destination, true);
}

bool NewFile::Remove() const {
  return DeleteByHandle(m_handle.Get());
}

bool WriteFileAnew(const std::wstring& scratch, const std::wstring& path, std::string_view bytes) {
  std::wstring name = scratch;
  // This also succeeds when nothing has the name.
  if (!RemoveEntryWithoutFollowing(name)) {
    // A link that cannot be removed without following it, or a folder that is not empty, stays;
    // a name of this process's own takes its place.
    if (GetLastError() != kLinkNotRemovable && GetLastError() != ERROR_DIR_NOT_EMPTY) return false;
    // For example, scratch "x.tmp" in process 4242 becomes "x.tmp.4242"; if that name cannot be
    // removed either, the write fails.
    name += L"." + std::to_wstring(GetCurrentProcessId());
    if (!RemoveEntryWithoutFollowing(name)) return false;
  }
  // Because the create is exclusive, a name someone takes between the removal and here makes
  // Create fail instead of writing into their file.
  const NewFile file = NewFile::Create(name);
  if (!file.IsOpen()) {
    SetLastError(file.CreateError());
    return false;
  }
  if (file.Write(bytes) && file.Flush()) {
    if (file.ReplaceTo(path)) return true;
    // A folder someone made under the name is moved aside unentered, never obeyed.
    std::wstring aside;
    // The first rename's error is kept so that, if nothing could be moved aside or the second
    // rename fails, the caller sees why replacing failed.
    const DWORD replaceError = GetLastError();
    if (MoveFolderAside(path, aside) && file.ReplaceTo(path)) return true;
    SetLastError(replaceError);
  }
  const DWORD error = GetLastError();
  // Remove goes through the still-held handle, so the scratch file goes when `file` is destroyed.
  // The error is saved around it because Remove may overwrite it.
  file.Remove();
  SetLastError(error);
  return false;
}

std::optional<std::string> ReadWithoutFollowing(const std::wstring& path) {
  const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    // Only ERROR_FILE_NOT_FOUND counts as empty content; a missing folder on the way, or a file
    // someone holds for writing, gives nothing.
    if (error == ERROR_FILE_NOT_FOUND) return std::string();
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  // These are the same checks as Reach::Exactly, except that an empty final path fails here
  // instead of falling back to asking the folders by name.
  if (!GetFileInformationByHandle(file.Get(), &info) || info.nNumberOfLinks != 1 ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
      !IsSamePath(FinalPathOf(file.Get()), path))
    return std::nullopt;
  std::string content;
  char block[4096];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.Get(), block, sizeof block, &read, nullptr)) return std::nullopt;
    if (read == 0) return content;
    content.append(block, read);
  }
}

}  // namespace qo
