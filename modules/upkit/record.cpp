#include "record.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/sha256.h"
#include "functions.h"
#include "rules.h"

namespace qo::upkit {
namespace {

constexpr std::string_view kMarker = "ORVO";

std::string_view BytesView(const py::object& bytes) {
  return std::string_view(PyBytes_AS_STRING(bytes.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(bytes.ptr())));
}

// A member name as UTF-8; nothing for names the tar reader could only decode with stand-ins
// for undecodable bytes (they cannot be recorded, so they are not installed).
std::optional<std::string> Utf8Name(const py::object& name) {
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(name.ptr(), &size);
  if (text == nullptr) {
    PyErr_Clear();
    return std::nullopt;
  }
  return std::string(text, static_cast<size_t>(size));
}

// The digest of a member's content as staged (marker cut off), by the host's SHA-256, which is
// several times faster than the plain one on large packages.
qo::Sha256Digest StagedDigest(const Ns& ns, const py::object& content) {
  const std::string_view bytes = BytesView(content);
  py::object view = py::memoryview(content);
  if (bytes.substr(0, kMarker.size()) == kMarker) view = view[py::slice(kMarker.size(), bytes.size(), 1)];
  const std::string digest = ns.Host("hashlib", "sha256")(view).attr("digest")().cast<std::string>();
  qo::Sha256Digest out{};
  std::copy_n(digest.begin(), std::min(digest.size(), out.size()), out.begin());
  return out;
}

py::object Winreg(const Ns& ns, const char* attr) {
  return ns.Host("winreg", attr);
}

py::object Stat(const char* name) {
  return py::module_::import("stat").attr(name);
}

int OsFlag(const py::object& os, const char* name) {
  return py::getattr(os, name, py::int_(0)).cast<int>();
}

// The bytes of a regular file, opened through no link (where the host can refuse one) and
// checked on the open file; nothing when the name is free or holds no regular file.
std::optional<std::string> ReadPlainFile(const Ns& ns, const char* path) {
  py::object os = ns.Get("os");
  const int flags =
      OsFlag(os, "O_RDONLY") | OsFlag(os, "O_NOFOLLOW") | OsFlag(os, "O_NONBLOCK") | OsFlag(os, "O_BINARY");
  py::object fd;
  try {
    fd = os.attr("open")(ns.Fs(py::str(path)), flags);
  } catch (py::error_already_set& error) {
    if (Is(error, PyExc_FileNotFoundError)) return std::nullopt;
    throw;
  }
  py::object file;
  try {
    file = os.attr("fdopen")(fd, "rb");
  } catch (py::error_already_set&) {
    os.attr("close")(fd);
    throw;
  }
  return UseAndClose(file, [&]() -> std::optional<std::string> {
    if (!py::bool_(Stat("S_ISREG")(os.attr("fstat")(fd).attr("st_mode")))) return std::nullopt;
    return file.attr("read")().cast<std::string>();
  });
}

// The record's digest below HKEY_LOCAL_MACHINE; nothing when there is none, "" for a value that
// is no text (it matches no digest).
std::optional<std::string> RecordDigestValue(const Ns& ns) {
  py::object key;
  try {
    key = Winreg(ns, "OpenKey")(Winreg(ns, "HKEY_LOCAL_MACHINE"), kStagingRecordKey, 0, Winreg(ns, "KEY_QUERY_VALUE"));
  } catch (py::error_already_set& error) {
    if (Is(error, PyExc_FileNotFoundError)) return std::nullopt;
    throw;
  }
  py::object value;
  try {
    value = Winreg(ns, "QueryValueEx")(key, kStagingRecordValue);
  } catch (py::error_already_set& error) {
    Winreg(ns, "CloseKey")(key);
    if (Is(error, PyExc_FileNotFoundError)) return std::nullopt;
    throw;
  }
  Winreg(ns, "CloseKey")(key);
  py::object text = value[py::int_(0)];
  const py::object type = value[py::int_(1)];
  if (!type.equal(Winreg(ns, "REG_SZ")) || !py::isinstance<py::str>(text)) return std::string();
  return text.cast<std::string>();
}

// True when the version folder is a plain folder that still holds one of the files (paths below
// it, in the record's spelling) as a regular file reached through no link.
bool HoldsRecordedFile(const Ns& ns, const std::string& version, const std::vector<std::string>& files) {
  py::object os = ns.Get("os");
  py::object join = os.attr("path").attr("join");
  const auto plainStatus = [&](const py::object& path) -> py::object {
    try {
      py::object status = os.attr("lstat")(path);
      return IsLink(status) ? py::none() : status;
    } catch (py::error_already_set& error) {
      if (!Is(error, PyExc_OSError)) throw;
      return py::none();
    }
  };
  const py::object folder = ns.Fs(py::str(qo::VersionFolderPath(version)));
  const py::object folderStatus = plainStatus(folder);
  if (folderStatus.is_none() || !py::bool_(Stat("S_ISDIR")(folderStatus.attr("st_mode")))) return false;
  for (const std::string& file : files) {
    py::object at = folder;
    py::object status = folderStatus;
    for (size_t start = 0; start <= file.size() && !status.is_none();) {
      const size_t end = std::min(file.find('\\', start), file.size());
      at = join(at, file.substr(start, end - start));
      status = plainStatus(at);
      start = end + 1;
    }
    if (!status.is_none() && py::bool_(Stat("S_ISREG")(status.attr("st_mode")))) return true;
  }
  return false;
}

}  // namespace

qo::StagingRecord UnfinishedVersions(const Ns& ns) {
  qo::StagingRecord kept;
  qo::LoadedStagingRecord old;
  std::optional<std::string> listed;
  try {
    const std::optional<std::string> bytes = ReadPlainFile(ns, kStagingRecordFile);
    if (!bytes) return kept;
    old = qo::TrustStagingRecord(*bytes, RecordDigestValue(ns));
    if (!old.IsTrusted()) return kept;
    listed = ReadPlainFile(ns, kVersionsFile);
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_OSError)) throw;
    return kept;  // what cannot be read now vouches for nothing
  }
  if (!listed) return kept;
  for (const std::string& version : ListedVersions(*listed)) {
    if (!old.record.HasVersion(version) || kept.HasVersion(version)) continue;
    const std::vector<std::string> files = old.record.FilePaths(version);
    if (!HoldsRecordedFile(ns, version, files)) continue;
    // As recorded: the updater checks the staged bytes against these digests.
    kept.AddVersion(version);
    for (const std::string& file : files)
      kept.AddFile(version, file, *old.record.FileDigest(version, file));
    if (const auto list = old.record.DeletionListDigest(version)) kept.SetDeletionList(version, *list);
  }
  if (const auto updater = old.record.UpdaterDigest(); updater && !kept.Versions().empty()) kept.SetUpdater(*updater);
  return kept;
}

void RunRecord::Start(qo::StagingRecord kept) {
  m_record = std::move(kept);
  Store();
}

void RunRecord::DropVersion(const std::string& version) {
  m_record.RemoveVersion(version);
  Store();
}

void RunRecord::AddVersion(const py::object& version, const py::object& package) {
  const std::string name = version.cast<std::string>();
  m_record.AddVersion(name);
  py::object tarfile = m_ns.Get("tarfile");
  py::object stream = py::module_::import("io").attr("BytesIO")(package);
  py::object archive = tarfile.attr("open")(py::arg("fileobj") = stream);
  UseAndClose(archive, [&] {
    for (py::handle member : archive.attr("getmembers")()) {
      if (!py::bool_(member.attr("isfile")())) continue;
      const std::optional<std::string> memberName = Utf8Name(member.attr("name"));
      if (!memberName) continue;
      const std::optional<std::string> path = qo::StagedPathOfMember(name, *memberName);
      if (!path) continue;
      py::object content = archive.attr("extractfile")(member).attr("read")();
      m_record.AddFile(name, *path, StagedDigest(m_ns, content));
    }
  });
  Store();
}

void RunRecord::UpdaterRefreshed(const py::object& version) {
  if (const auto digest = m_record.FileDigest(version.cast<std::string>(), kStagedUpdaterBelow)) {
    m_record.SetUpdater(*digest);
  } else {
    m_record.ClearUpdater();
  }
  Store();
}

void RunRecord::DeletionListWritten(const py::object& version, const std::string& bytes) {
  m_record.SetDeletionList(version.cast<std::string>(), qo::Sha256Of(bytes));
  Store();
}

void RunRecord::Store() {
  const std::string text = m_record.Text();
  m_ns.WriteNew(py::str(kStagingRecordFile), "xb", py::bytes(text));
  // The digest of what was written, not of what the disk holds now.
  py::object hive = Winreg(m_ns, "HKEY_LOCAL_MACHINE");
  py::object key = Winreg(m_ns, "CreateKeyEx")(hive, kStagingRecordKey, 0, Winreg(m_ns, "KEY_SET_VALUE"));
  try {
    Winreg(m_ns, "SetValueEx")(key, kStagingRecordValue, 0, Winreg(m_ns, "REG_SZ"), qo::DigestHex(qo::Sha256Of(text)));
  } catch (py::error_already_set&) {
    Winreg(m_ns, "CloseKey")(key);
    throw;
  }
  Winreg(m_ns, "CloseKey")(key);
}

}  // namespace qo::upkit
