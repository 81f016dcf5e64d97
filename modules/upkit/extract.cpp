// Unpacking a verified package into the staging folder and stripping the
// packaging marker from its files.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <sddl.h>

#include "common/base/win_handle.h"
#if defined(_MSC_VER)
#pragma comment(lib, "advapi32.lib")
#endif
#endif

#include "common/text/name_fold.h"
#include "functions.h"
#include "rules.h"

namespace qo::upkit {
namespace {

constexpr const char kMarker[] = "ORVO";
constexpr size_t kMarkerSize = 4;

// A text as UTF-8; nothing for names the tar reader could only decode with stand-ins for
// undecodable bytes.
std::optional<std::string> Utf8(const py::handle& text) {
  Py_ssize_t size = 0;
  const char* bytes = PyUnicode_Check(text.ptr()) ? PyUnicode_AsUTF8AndSize(text.ptr(), &size) : nullptr;
  if (bytes == nullptr) {
    PyErr_Clear();
    return std::nullopt;
  }
  return std::string(bytes, static_cast<size_t>(size));
}

// Two member names that name one file on this host give one key, so that a file is stripped once.
std::string PathKey(std::string path) {
#ifdef _WIN32
  return qo::FoldedName(path);
#else
  return path;
#endif
}

void Screen(const py::object& tarfile, const py::handle& members, const py::object& hostDest) {
  for (py::handle member : members)
    tarfile.attr("data_filter")(member, hostDest);
}

#ifdef _WIN32
// SYSTEM and Administrators only, passed on to everything below; protected ("P"), so nothing is
// inherited from C:\Windows\Temp, where every user may create.
constexpr wchar_t kVersionFolderSddl[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

[[noreturn]] void RaiseWindowsError(DWORD error) {
  PyErr_SetFromWindowsErr(static_cast<int>(error));
  throw py::error_already_set();
}

// Renames whatever is at path through a handle on the entry itself: a junction or link is
// moved, never entered. False when nothing is there.
bool MoveAside(const Ns&, const py::object& path, const py::object& aside) {
  const std::wstring from = path.cast<std::wstring>();
  qo::UniqueHandle entry(CreateFileW(from.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
  if (!entry) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return false;
    RaiseWindowsError(error);
  }
  const std::wstring to = aside.cast<std::wstring>();
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + (to.size() + 1) * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
  std::copy(to.begin(), to.end(), info->FileName);
  if (!SetFileInformationByHandle(entry.Get(), FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) {
    RaiseWindowsError(GetLastError());
  }
  return true;
}

// Fails when anything is at path already.
void CreateVersionFolder(const Ns&, const py::object& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kVersionFolderSddl, SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    RaiseWindowsError(GetLastError());
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  const BOOL created = CreateDirectoryW(path.cast<std::wstring>().c_str(), &attributes);
  const DWORD error = GetLastError();
  LocalFree(descriptor);
  if (!created) RaiseWindowsError(error);
}
#else
// rename() takes the entry itself: a link is moved, never followed, a folder never entered.
// False when nothing is there.
bool MoveAside(const Ns& ns, const py::object& path, const py::object& aside) {
  try {
    ns.Host("os", "rename")(path, aside);
  } catch (py::error_already_set& error) {
    if (Is(error, PyExc_FileNotFoundError)) return false;
    throw;
  }
  return true;
}

// Fails when anything is at path already; only this user may add to it while it is filled.
void CreateVersionFolder(const Ns& ns, const py::object& path) {
  ns.Host("os", "mkdir")(path, 0700);
}
#endif

// The version folder, made by this run: whatever was at its name is moved aside under a name
// nobody can have prepared, and logged. False after a logged failure; nothing is made then.
bool FreshVersionFolder(const Ns& ns, const py::object& folder) {
  try {
    const py::object aside = Concat(folder, py::str("_aside_" + RandomHex()));
    if (MoveAside(ns, ns.Fs(folder), ns.Fs(aside))) ns.Log(Concat("version folder in the way, moved aside: ", aside));
    CreateVersionFolder(ns, ns.Fs(folder));
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_OSError)) throw;
    ns.Log("version folder not created: " + ClassName(error));
    return false;
  }
  return true;
}

py::object Stat(const char* name) {
  return py::module_::import("stat").attr(name);
}

// Cuts the marker from one extracted file, below `folder` at `below` ('/'-separated), reached
// through no link: a path whose components include one is left alone.
void StripMarker(const Ns& ns, const py::object& folder, const std::string& below) {
  py::object os = ns.Get("os");
  py::object path = folder;
  py::object status;
  size_t start = 0;
  while (start <= below.size()) {
    const size_t end = std::min(below.find('/', start), below.size());
    path = os.attr("path").attr("join")(path, below.substr(start, end - start));
    status = os.attr("lstat")(path);
    if (IsLink(status)) return;
    start = end + 1;
  }
  if (!py::bool_(Stat("S_ISREG")(status.attr("st_mode")))) return;
  const int flags = os.attr("O_RDWR").cast<int>() | py::getattr(os, "O_NOFOLLOW", py::int_(0)).cast<int>() |
                    py::getattr(os, "O_BINARY", py::int_(0)).cast<int>();
  py::object file = os.attr("fdopen")(os.attr("open")(path, flags), "r+b");
  UseAndClose(file, [&] {
    py::bytes content = file.attr("read")();
    const std::string_view bytes(PyBytes_AS_STRING(content.ptr()),
                                 static_cast<size_t>(PyBytes_GET_SIZE(content.ptr())));
    if (bytes.substr(0, kMarkerSize) != std::string_view(kMarker, kMarkerSize)) return;
    file.attr("seek")(0);
    file.attr("write")(py::memoryview(content)[py::slice(kMarkerSize, bytes.size(), 1)]);
    file.attr("truncate")();
  });
}

}  // namespace

bool ExtractVerified(const Ns& ns, const py::object& version, const py::object& package) {
  py::object tarfile = ns.Get("tarfile");
  const py::object folder = Concat(py::str(kTempFolderWithBackslash), version);
  const std::string versionText = version.cast<std::string>();
  // Each path the extraction wrote, and whether the last member there is a regular file.
  std::map<std::string, std::pair<std::string, bool>> written;
  int leftOut = 0;
  bool made = false;
  try {
    // The bytes whose digest was checked, never the .tar on the disk, which may have changed since.
    py::object stream = py::module_::import("io").attr("BytesIO")(package);
    py::object archive = tarfile.attr("open")(py::arg("fileobj") = stream);
    made = UseAndClose(archive, [&] {
      py::object members = archive.attr("getmembers")();
      // One unsafe member keeps the whole archive out, before a folder is made. Screened against
      // a folder that does not exist, so that by name alone: a link planted in the staging
      // folder takes no part.
      Screen(tarfile, members, ns.Fs(Concat(py::str(kTempFolderWithBackslash), py::str("screen_" + RandomHex()))));
      if (!FreshVersionFolder(ns, folder)) return false;
      // Only what lands in the version folder is extracted, into it: nothing is written
      // through folders that were there before.
      py::list placed;
      for (py::handle member : members) {
        const std::optional<std::string> name = Utf8(member.attr("name"));
        const std::optional<std::string> below = name ? MemberBelowVersion(versionText, *name) : std::nullopt;
        if (!below) {
          ++leftOut;
          continue;
        }
        if (below->empty()) continue;  // the version folder itself, made above
        py::object moved;
        if (py::bool_(member.attr("islnk")())) {
          // A hard link names another member from the archive's top.
          const std::optional<std::string> link = Utf8(member.attr("linkname"));
          const std::optional<std::string> target = link ? MemberBelowVersion(versionText, *link) : std::nullopt;
          if (!target || target->empty()) {
            ++leftOut;
            continue;
          }
          moved =
              member.attr("replace")(py::arg("name") = *below, py::arg("linkname") = *target, py::arg("deep") = false);
        } else {
          moved = member.attr("replace")(py::arg("name") = *below, py::arg("deep") = false);
        }
        written[PathKey(*below)] = {*below, py::bool_(moved.attr("isfile")())};
        placed.append(moved);
      }
      const py::object hostFolder = ns.Fs(folder);
      Screen(tarfile, placed, hostFolder);
      archive.attr("extractall")(py::arg("path") = hostFolder, py::arg("members") = placed, py::arg("filter") = "data");
      return true;
    });
  } catch (py::error_already_set& error) {
    if (!Is(error, tarfile.attr("TarError")) && !Is(error, PyExc_OSError)) throw;
    ns.Log("tar extract fail: " + ClassName(error));
    return false;
  }
  if (!made) return false;
  if (leftOut > 0) ns.Log("tar extract: members outside the version folder left out: " + std::to_string(leftOut));
  const py::object hostFolder = ns.Fs(folder);
  for (const auto& [key, entry] : written) {
    if (entry.second) StripMarker(ns, hostFolder, entry.first);
  }
  return true;
}

py::object SafeExtractTar(const Ns& ns, const py::object& fullPath, const py::object& dest) {
  try {
    py::object tarfile = ns.Get("tarfile");
    py::object hostDest = ns.Fs(dest);
    py::object archive = tarfile.attr("open")(ns.Fs(fullPath));
    UseAndClose(archive, [&] {
      py::object members = archive.attr("getmembers")();
      // Every member is screened before anything is written, so one unsafe
      // member keeps the whole archive out.
      Screen(tarfile, members, hostDest);
      archive.attr("extractall")(py::arg("path") = hostDest, py::arg("members") = members, py::arg("filter") = "data");
    });
  } catch (py::error_already_set& error) {
    if (!Is(error, ns.Get("tarfile").attr("TarError")) && !Is(error, PyExc_OSError)) throw;
    ns.Log("tar extract fail: " + ClassName(error));
    return py::bool_(false);
  }
  return py::bool_(true);
}

void ProcessDirectory(const Ns& ns, const py::object& directory) {
  py::object path = ns.Get("os").attr("path");
  py::object join = path.attr("join");
  py::object isJunction = py::getattr(path, "isjunction", py::none());
  const auto isLink = [&](const py::object& entry) {
    return py::bool_(path.attr("islink")(entry)) || (!isJunction.is_none() && py::bool_(isJunction(entry)));
  };
  for (py::handle step : ns.Host("os", "walk")(ns.Fs(directory))) {
    py::tuple entry = py::reinterpret_borrow<py::tuple>(step);
    // Links and junctions are neither entered nor rewritten: they lead out of the tree.
    py::list folders = py::reinterpret_borrow<py::list>(entry[1]);
    py::list kept;
    for (py::handle name : folders) {
      if (!isLink(join(entry[0], name))) kept.append(name);
    }
    folders.attr("clear")();
    folders.attr("extend")(kept);
    for (py::handle name : entry[2]) {
      py::object file = join(entry[0], name);
      if (!isLink(file)) ns.Call("remove_orvo_from_file", file);
    }
  }
}

void RemoveOrvoFromFile(const Ns& ns, const py::object& filePath) {
  py::bytes content = ns.ReadAll(filePath);
  const std::string_view bytes(PyBytes_AS_STRING(content.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(content.ptr())));
  if (bytes.substr(0, kMarkerSize) != std::string_view(kMarker, kMarkerSize)) return;
  // A view, not a copy: the file is held in memory once.
  ns.Write(filePath, "wb", py::memoryview(content)[py::slice(kMarkerSize, bytes.size(), 1)]);
}

}  // namespace qo::upkit
