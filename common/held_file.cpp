/*
 * Holds one file open for reading, shared for reads only, so that while it is held others cannot
 * open it to write or delete it. Every later action then works on that exact file: hashing,
 * reading, renaming, copying or deleting. Open stores the error instead of reporting it, and
 * IsMissing tells an absent file from other failures. ReadEach starts at offset zero each time, so
 * Digest, ReadAll and CopyToNew may be called in any order.
 */
#include "common/held_file.h"

#include "common/handle_ops.h"

#include <vector>

namespace qo {
namespace {

constexpr DWORD kReadBlock = 64 * 1024;

DWORD AccessFor(HeldFile::Use use) {
  // Renaming or deleting through a handle needs DELETE access; plain reading asks for GENERIC_READ
  // alone.
  return use == HeldFile::Use::ReadAndMove ? GENERIC_READ | DELETE : GENERIC_READ;
}

}  // namespace

HeldFile HeldFile::Open(const std::wstring& path, Use use) {
  HeldFile file;
  file.m_handle = UniqueHandle(CreateFileW(path.c_str(), AccessFor(use), FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.m_handle) file.m_openError = GetLastError();
  return file;
}

HeldFile HeldFile::Open(const std::string& path, Use use) {
  HeldFile file;
  file.m_handle = UniqueHandle(CreateFileA(path.c_str(), AccessFor(use), FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.m_handle) file.m_openError = GetLastError();
  return file;
}

bool HeldFile::IsMissing() const {
  return m_openError == ERROR_FILE_NOT_FOUND || m_openError == ERROR_PATH_NOT_FOUND;
}

template <class Take>
bool HeldFile::ReadEach(Take take) const {
  if (!IsOpen()) return false;
  LARGE_INTEGER start{};
  // Rewinds to the start, since an earlier pass left the file pointer at the end.
  if (!SetFilePointerEx(m_handle.Get(), start, nullptr, FILE_BEGIN)) return false;
  std::vector<char> block(kReadBlock);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(m_handle.Get(), block.data(), kReadBlock, &read, nullptr)) return false;
    // A zero-byte read is end of file; for an empty file take is never called.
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
  const bool read = ReadEach([&](const char* data, DWORD size) {
    // After the first write failure the rest of the file is still read but no longer written. An
    // error code of 0 is replaced, so a failure never looks like success.
    if (error == 0 && !copy.Write(std::string_view(data, size)))
      error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
  });
  // A read failure is reported only when no write error came first.
  if (!read && error == 0) error = GetLastError();
  if (error == 0 && !copy.Flush()) error = GetLastError();
  if (error == 0) return copy;
  copy.Remove();  // a partial copy must not stay under that name
  copy.Close();
  // Set last, because Remove and Close may overwrite the thread's last error.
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
