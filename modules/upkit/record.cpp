#include "record.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/files/sha256.h"
#include "functions.h"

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

struct StagedFile {
  std::string path;  // below the version folder, in the record's spelling
  qo::Sha256Digest digest;
};

// The package's regular files where extraction puts them in the version's two staged trees.
std::vector<StagedFile> StagedFiles(const Ns& ns, const std::string& version, const py::object& package) {
  std::vector<StagedFile> files;
  py::object stream = py::module_::import("io").attr("BytesIO")(package);
  py::object archive = ns.Get("tarfile").attr("open")(py::arg("fileobj") = stream);
  UseAndClose(archive, [&] {
    for (py::handle member : archive.attr("getmembers")()) {
      if (!py::bool_(member.attr("isfile")())) continue;
      const std::optional<std::string> memberName = Utf8Name(member.attr("name"));
      if (!memberName) continue;
      const std::optional<std::string> path = qo::StagedPathOfMember(version, *memberName);
      if (!path) continue;
      py::object content = archive.attr("extractfile")(member).attr("read")();
      files.push_back({*path, StagedDigest(ns, content)});
    }
  });
  return files;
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
    if (!Is(error, PyExc_OSError)) throw;
    // A link refused, or a folder that cannot be opened as a file: no record was ever there.
    // Only a regular file that cannot be read now is in doubt.
    py::object status;
    try {
      status = os.attr("lstat")(ns.Fs(py::str(path)));
    } catch (py::error_already_set& statError) {
      if (Is(statError, PyExc_FileNotFoundError)) return std::nullopt;
      throw;
    }
    if (IsLink(status) || !py::bool_(Stat("S_ISREG")(status.attr("st_mode")))) return std::nullopt;
    throw;
  }
  py::object file;
  try {
    // Checked on the open entry; a folder cannot even be wrapped as a file.
    if (!py::bool_(Stat("S_ISREG")(os.attr("fstat")(fd).attr("st_mode")))) {
      os.attr("close")(fd);
      return std::nullopt;
    }
    file = os.attr("fdopen")(fd, "rb");
  } catch (py::error_already_set&) {
    os.attr("close")(fd);
    throw;
  }
  return UseAndClose(file, [&] { return std::optional<std::string>(file.attr("read")().cast<std::string>()); });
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

// Sets the record's digest below HKEY_LOCAL_MACHINE and flushes it, so that it is on the disk before
// the file it names changes.
void SetRecordDigest(const Ns& ns, const std::string& value) {
  py::object hive = Winreg(ns, "HKEY_LOCAL_MACHINE");
  py::object key = Winreg(ns, "CreateKeyEx")(hive, kStagingRecordKey, 0, Winreg(ns, "KEY_SET_VALUE"));
  UseAndCloseKey(ns, key, [&] {
    Winreg(ns, "SetValueEx")(key, kStagingRecordValue, 0, Winreg(ns, "REG_SZ"), value);
    Winreg(ns, "FlushKey")(key);
  });
}

}  // namespace

std::optional<qo::StagingRecord> KeptRecord(const Ns& ns) {
  try {
    // Without a value no file is trusted, whatever it holds: it need not be read.
    const std::optional<std::string> value = RecordDigestValue(ns);
    if (!value) return qo::StagingRecord();
    const std::optional<std::string> bytes = ReadPlainFile(ns, kStagingRecordFile);
    qo::LoadedStagingRecord old = qo::TrustStagingRecord(bytes, value);
    // All of it, in its order: a finished version still decides which copy of a file is the
    // newest, and one kept only for its deletion list still has entries to retire.
    if (old.IsTrusted()) return std::move(old.record);
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_OSError)) throw;
    ns.Log("staging record unreadable, update stopped: " + ClassName(error));
    return std::nullopt;
  }
  return qo::StagingRecord();
}

void RunRecord::Start(qo::StagingRecord kept) {
  m_record = std::move(kept);
  Store();
}

void RunRecord::AddVersion(const py::object& version, const py::object& package) {
  const std::string name = version.cast<std::string>();
  const std::vector<StagedFile> files = StagedFiles(m_ns, name, package);
  // The old entries go only now, with the new ones in the same store: until then a kept version
  // is recorded with all its entries as it was staged before.
  m_record.RemoveVersion(name);
  m_record.AddVersion(name);
  for (const StagedFile& file : files)
    m_record.AddFile(name, file.path, file.digest);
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

void RunRecord::DeletionListWritten(const py::object& version, const std::string& bytes, const py::object& text) {
  const std::string name = version.cast<std::string>();
  m_record.SetDeletionList(name, qo::Sha256Of(bytes));
  for (py::handle line : text.attr("split")("\n")) {
    // Entries the record cannot spell (empty, control characters, no UTF-8) are not named.
    if (const std::optional<std::string> entry = Utf8Name(py::reinterpret_borrow<py::object>(line));
        entry && !entry->empty())
      m_record.AddRetiredEntry(name, *entry);
  }
  Store();
}

void RunRecord::Store() {
  const std::string text = m_record.Text();
  const std::string digest = qo::DigestHex(qo::Sha256Of(text));
  // While the file is swapped the value names both, so that a kill at any point leaves a record
  // that is trusted: the old one, then either, then the new one alone.
  const std::optional<std::string> value = RecordDigestValue(m_ns);
  if (value) {
    // Raises for a record that cannot be read now, which may be the one the value vouches for:
    // nothing is stored then.
    const std::optional<std::string> onDisk = ReadPlainFile(m_ns, kStagingRecordFile);
    if (qo::TrustStagingRecord(onDisk, value).IsTrusted()) {
      const std::string old = qo::DigestHex(qo::Sha256Of(*onDisk));
      if (old != digest) SetRecordDigest(m_ns, digest + " " + old);
    }
  }
  m_ns.WriteNew(py::str(kStagingRecordFile), "xb", py::bytes(text));
  // The digest of what was written, not of what the disk holds now.
  SetRecordDigest(m_ns, digest);
}

}  // namespace qo::upkit
