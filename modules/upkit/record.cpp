#include "record.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "common/sha256.h"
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

py::object Winreg(const Ns& ns, const char* attr) {
  return ns.Host("winreg", attr);
}

}  // namespace

void RunRecord::Start() {
  m_record = qo::StagingRecord();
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
