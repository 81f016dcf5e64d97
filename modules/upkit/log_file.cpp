#include "log_file.h"

#include <string>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include <vector>

#include "common/base/win_handle.h"
#if defined(_MSC_VER)
#pragma comment(lib, "advapi32.lib")
#endif
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "common/files/folder_trust.h"
#include "common/paths/staging_paths.h"

namespace qo::upkit {
namespace {

py::object HostOpen(int fd) {
  py::dict builtins = py::reinterpret_borrow<py::dict>(PyEval_GetBuiltins());
#ifdef _WIN32
  return builtins["open"](fd, "a");
#else
  // Text files of this system end their lines in CR LF on every host (as Ns::Open writes them).
  return builtins["open"](fd, "a", py::arg("newline") = "\r\n");
#endif
}

// Makes a missing folder with the host's os (its error propagates), inside the folder already
// checked when there is one; one that appeared meanwhile is checked like any other.
template <class... Extra>
void MakeFolder(const Ns& ns, const char* function, const py::object& path, Extra&&... extra) {
  try {
    ns.Host("os", function)(path, std::forward<Extra>(extra)...);
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_FileExistsError)) throw;
  }
}

#ifdef _WIN32

[[noreturn]] void RaiseWindowsError(DWORD error, const py::object& path) {
  PyErr_SetExcFromWindowsErrWithFilenameObject(PyExc_OSError, static_cast<int>(error), path.ptr());
  throw py::error_already_set();
}

std::string SidText(PSID sid) {
  LPSTR text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) return std::string();
  std::string result(text);
  LocalFree(text);
  return result;
}

// The account this process runs as, as a SID text; empty when it cannot be read.
std::string ProcessSid() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return std::string();
  qo::UniqueHandle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return std::string();
  return SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

// Owned by SYSTEM, Administrators or this process's account: the data folder's rule on owners.
bool TrustedOwner(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  qo::FolderSecurity security;
  security.ownerSid = SidText(owner);
  LocalFree(descriptor);
  return qo::JudgeFolder(security, ProcessSid()) != qo::FolderTrust::ForeignOwner;
}

// The entry itself (a link or junction is opened, not followed), as a file or a folder.
bool PlainEntry(HANDLE handle, bool folder) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return false;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
  if (((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) return false;
  return folder || info.nNumberOfLinks == 1;
}

// Opened without sharing deletion, so that nobody renames or replaces the folder while it is held.
qo::UniqueHandle OpenFolder(const char* path) {
  const std::wstring name = py::str(path).cast<std::wstring>();
  return qo::UniqueHandle(CreateFileW(name.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool Missing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The folder, made when missing and checked on its handle; an empty handle when it fails the check.
qo::UniqueHandle CheckedFolder(const Ns& ns, const char* path, bool parents) {
  qo::UniqueHandle folder = OpenFolder(path);
  if (!folder && Missing(GetLastError())) {
    MakeFolder(ns, parents ? "makedirs" : "mkdir", py::str(path));
    folder = OpenFolder(path);
  }
  if (!folder || !PlainEntry(folder.Get(), true) || !TrustedOwner(folder.Get())) return qo::UniqueHandle();
  return folder;
}

#else

// A file descriptor closed when its owner goes.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : m_fd(fd) {}
  ~UniqueFd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      if (m_fd >= 0) ::close(m_fd);
      m_fd = other.Release();
    }
    return *this;
  }
  int Get() const { return m_fd; }
  int Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }

 private:
  int m_fd;
};

[[noreturn]] void RaiseErrno(const py::object& path) {
  PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, path.ptr());
  throw py::error_already_set();
}

// Owned by root or by the account the player runs as.
bool TrustedOwner(const struct stat& status) {
  return status.st_uid == 0 || status.st_uid == ::geteuid();
}

// The last part of a host path, which the open below takes relative to its folder.
std::string LastPart(std::string path) {
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder's entry (a link there is refused, not followed) opened as a folder, relative to
// `parent` when it is one; an empty descriptor when it is missing, no folder or a link.
UniqueFd OpenFolder(int parent, const std::string& path) {
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  return UniqueFd(parent >= 0 ? ::openat(parent, LastPart(path).c_str(), flags) : ::open(path.c_str(), flags));
}

// The folder, made when missing and checked on its descriptor; empty when it fails the check.
UniqueFd CheckedFolder(const Ns& ns, int parent, const char* path) {
  const py::object mapped = ns.Fs(py::str(path));
  const std::string host = py::str(mapped).cast<std::string>();
  UniqueFd folder = OpenFolder(parent, host);
  if (folder.Get() < 0 && errno == ENOENT) {
    if (parent >= 0) {
      MakeFolder(ns, "mkdir", py::str(LastPart(host)), py::arg("dir_fd") = parent);
    } else {
      MakeFolder(ns, "makedirs", mapped);
    }
    folder = OpenFolder(parent, host);
  }
  struct stat status {};
  if (folder.Get() < 0 || ::fstat(folder.Get(), &status) != 0 || !S_ISDIR(status.st_mode) || !TrustedOwner(status)) {
    return UniqueFd();
  }
  return folder;
}

#endif

}  // namespace

struct LogFolders::Handles {
#ifdef _WIN32
  qo::UniqueHandle data;
  qo::UniqueHandle logs;
#else
  UniqueFd data;
  UniqueFd logs;
#endif
};

LogFolders::LogFolders(const Ns& ns) : m_ns(ns), m_handles(std::make_unique<Handles>()) {
#ifdef _WIN32
  m_handles->data = CheckedFolder(ns, kDataFolder, true);
  if (m_handles->data) m_handles->logs = CheckedFolder(ns, kLogFolder, false);
#else
  m_handles->data = CheckedFolder(ns, -1, kDataFolder);
  if (m_handles->data.Get() >= 0) m_handles->logs = CheckedFolder(ns, m_handles->data.Get(), kLogFolder);
#endif
}

LogFolders::~LogFolders() = default;

bool LogFolders::Trusted() const {
#ifdef _WIN32
  return static_cast<bool>(m_handles->logs);
#else
  return m_handles->logs.Get() >= 0;
#endif
}

py::object LogFolders::OpenForAppend(const py::object& path) const {
  if (!Trusted()) return py::none();
#ifdef _WIN32
  // The folders are held, so the path leads into them; only its last part can be anything.
  const std::wstring name = path.cast<std::wstring>();
  int fd = -1;
  {
    qo::UniqueHandle file(CreateFileW(name.c_str(),
                                      FILE_APPEND_DATA | SYNCHRONIZE | FILE_READ_ATTRIBUTES | READ_CONTROL,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) RaiseWindowsError(GetLastError(), path);
    if (!PlainEntry(file.Get(), false) || !TrustedOwner(file.Get())) return py::none();
    // The descriptor takes a handle of its own; this one closes here.
    HANDLE own = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), file.Get(), GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
      RaiseWindowsError(GetLastError(), path);
    }
    fd = _open_osfhandle(reinterpret_cast<intptr_t>(own), _O_APPEND);
    if (fd < 0) {
      CloseHandle(own);
      RaiseWindowsError(ERROR_INVALID_HANDLE, path);
    }
  }
  try {
    return HostOpen(fd);
  } catch (py::error_already_set&) {
    _close(fd);
    throw;
  }
#else
  const py::object host = m_ns.Fs(path);
  const std::string name = LastPart(py::str(host).cast<std::string>());
  // Non-blocking, so that a pipe under the name cannot hold the player.
  UniqueFd file(::openat(m_handles->logs.Get(), name.c_str(),
                         O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (file.Get() < 0) {
    const int error = errno;
    struct stat status {};
    // A link refused is no error of the file: it is just not written through.
    if (::fstatat(m_handles->logs.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)) {
      return py::none();
    }
    errno = error;
    RaiseErrno(host);
  }
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) RaiseErrno(host);
  if (!S_ISREG(status.st_mode) || status.st_nlink != 1 || !TrustedOwner(status)) return py::none();
  py::object opened = HostOpen(file.Get());
  file.Release();
  return opened;
#endif
}

}  // namespace qo::upkit
