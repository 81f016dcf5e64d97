// A file held open so that nobody else can write, rename or delete it while it is held: what
// was checked is what gets used. The elevated programs check files that other users may own
// (C:\Windows\Temp) this way, then start, read or move the same held file.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "common/files/new_file.h"
#include "common/files/sha256.h"
#include "common/base/win_handle.h"

namespace qo {

class HeldFile {
 public:
  enum class Use {
    Read,         // digest, read, start as a program
    ReadAndMove,  // also MoveTo
  };

  enum class Reach {
    // The full path as given and nothing else: no link at the name or on the way, one name only.
    // For names below C:\Windows\Temp, which strangers may prepare.
    Exactly,
    // A link at the name itself is refused; the folders on the way may be an administrator's
    // links (the installation folders).
    InstalledPath,
  };

  // Opens an existing file for reading, sharing it for reading only. Fails (see OpenError) when
  // the file is missing, is a folder or a link, is reached otherwise than `reach` allows
  // (kNotReachedExactly), or someone holds it open for writing or deleting.
  static HeldFile Open(const std::wstring& path, Use use = Use::Read, Reach reach = Reach::Exactly);
  // A narrow path in the active code page, as the programs spell their marker paths.
  static HeldFile Open(const std::string& path, Use use = Use::Read, Reach reach = Reach::Exactly);

  static constexpr DWORD kNotReachedExactly = ERROR_CANT_ACCESS_FILE;

  bool IsOpen() const { return m_handle.Valid(); }
  // For checks that read through the held handle (a signature check); never closed by the caller.
  HANDLE Handle() const { return m_handle.Get(); }
  // The system error code of a failed Open; 0 when open.
  DWORD OpenError() const { return m_openError; }
  // True when Open failed because nothing is at the path.
  bool IsMissing() const;

  // The SHA-256 of the whole content (read from its start); nothing on a read error.
  std::optional<Sha256Digest> Digest() const;
  // The whole content; nothing on a read error.
  std::optional<std::string> ReadAll() const;
  // Moves the held file to `destination` on the same volume; an existing destination is never
  // replaced (as the C library's rename). Needs Use::ReadAndMove. False with the system error
  // code in GetLastError().
  bool MoveTo(const std::wstring& destination) const;
  // The same in one step over an existing destination (which may not be held open): the
  // installed file stays in place until the held one takes its name.
  bool ReplaceTo(const std::wstring& destination) const;
  // Writes the content into a file it creates at `destination` (nothing may have that name) and
  // flushes it to the disk: the copy is a new file with the permissions of its folder, held for
  // the caller to move into place. Not open on failure, with the system error code in
  // GetLastError(); a partial copy is removed.
  NewFile CopyToNew(const std::wstring& destination) const;
  // The owner's SID text, read through the handle; "" when it cannot be read.
  std::string OwnerSid() const;
  // Deletes the held file once it is closed; nobody can open it any more. Needs Use::ReadAndMove.
  bool Remove() const;

 private:
  // Reads from the start, calling take(data, size) per block; false on a read error.
  template <class Take>
  bool ReadEach(Take take) const;

  bool Rename(const std::wstring& destination, bool replaceExisting) const;

  UniqueHandle m_handle;
  DWORD m_openError = 0;
};

}  // namespace qo
