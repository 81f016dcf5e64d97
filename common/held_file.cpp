#include "common/held_file.h"

#include <cstring>
#include <vector>

namespace qo {
namespace {

constexpr DWORD kReadBlock = 64 * 1024;

DWORD AccessFor(HeldFile::Use use) {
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
  // FILE_RENAME_INFO ends in the name; the structure is allocated with room for it.
  const std::size_t nameBytes = destination.size() * sizeof(wchar_t);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replaceExisting ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->FileName, destination.data(), nameBytes);
  return SetFileInformationByHandle(m_handle.Get(), FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0;
}

bool HeldFile::CopyTo(const std::wstring& destination) const {
  UniqueHandle copy(
      CreateFileW(destination.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!copy) return false;
  DWORD error = 0;
  const bool read = ReadEach([&](const char* data, DWORD size) {
    DWORD written = 0;
    if (error == 0 && (!WriteFile(copy.Get(), data, size, &written, nullptr) || written != size))
      error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
  });
  if (!read && error == 0) error = GetLastError();
  if (error == 0 && !FlushFileBuffers(copy.Get())) error = GetLastError();
  if (error == 0) return true;
  copy.Reset();
  DeleteFileW(destination.c_str());  // a partial copy must not stay under that name
  SetLastError(error);
  return false;
}

bool HeldFile::Remove() const {
  if (!IsOpen()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  FILE_DISPOSITION_INFO info{};
  info.DeleteFile = TRUE;
  return SetFileInformationByHandle(m_handle.Get(), FileDispositionInfo, &info, sizeof info) != 0;
}

}  // namespace qo
