#include "host.h"

#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "drive_map.h"

namespace qo::upkit {

py::object Ns::Get(const char* name) const {
  PyObject* item = PyDict_GetItemString(m_globals.ptr(), name);
  if (item == nullptr) {
    PyErr_Format(PyExc_NameError, "name '%s' is not defined", name);
    throw py::error_already_set();
  }
  return py::reinterpret_borrow<py::object>(item);
}

py::object Ns::Fs(const py::object& path) const {
#ifdef _WIN32
  return path;
#else
  // Only drive-C texts are mapped; everything else is a host path already.
  if (!py::isinstance<py::str>(path)) return path;
  const std::string text = path.cast<std::string>();
  if (text.size() < 3 || (text[0] != 'C' && text[0] != 'c') || text[1] != ':') return path;
  py::object root = Host("os", "environ").attr("get")("QO_DRIVE_C");
  if (root.is_none() || py::str(root).cast<std::string>().empty()) {
    PyErr_SetString(PyExc_RuntimeError,
                    "QO_DRIVE_C is not set: it must name the directory that stands in for "
                    "drive C: on this host");
    throw py::error_already_set();
  }
  const std::optional<std::string> mapped = MapDriveC(text, root.cast<std::string>());
  if (!mapped) return path;
  return py::str(*mapped);
#endif
}

bool Ns::IsFile(const py::object& path) const {
  return Get("os").attr("path").attr("isfile")(Fs(path)).cast<bool>();
}

bool Ns::Exists(const py::object& path) const {
  return Get("os").attr("path").attr("exists")(Fs(path)).cast<bool>();
}

void Ns::Remove(const py::object& path) const {
  Host("os", "remove")(Fs(path));
}

py::object Ns::Open(const py::object& path, const char* mode) const {
  py::dict builtins = py::reinterpret_borrow<py::dict>(PyEval_GetBuiltins());
  const std::string m(mode);
#ifndef _WIN32
  // Text files of this system end their lines in CR LF on every host.
  if (m.find('b') == std::string::npos && m.find('r') == std::string::npos) {
    return builtins["open"](Fs(path), mode, py::arg("newline") = "\r\n");
  }
#endif
  return builtins["open"](Fs(path), mode);
}

py::object Ns::ReadAll(const py::object& path) const {
  py::object file = Open(path, "rb");
  return UseAndClose(file, [&] { return file.attr("read")(); });
}

void Ns::Write(const py::object& path, const char* mode, const py::object& data) const {
  py::object file = Open(path, mode);
  UseAndClose(file, [&] { file.attr("write")(data); });
}

bool Ns::RemoveName(const py::object& path) const {
  try {
    Host("os", "unlink")(Fs(path));
  } catch (py::error_already_set& error) {
    if (Is(error, PyExc_FileNotFoundError)) return false;
    throw;
  }
  return true;
}

namespace {

bool IsRegularFile(const py::object& status) {
  return py::bool_(py::module_::import("stat").attr("S_ISREG")(status.attr("st_mode")));
}

}  // namespace

// What holds the name, seen without following a link; nothing when the name is free.
std::optional<py::object> Ns::EntryStatus(const py::object& path) const {
  try {
    return Host("os", "lstat")(Fs(path));
  } catch (py::error_already_set& error) {
    if (Is(error, PyExc_FileNotFoundError)) return std::nullopt;
    throw;
  }
}

// rename() takes the entry itself: a folder is moved, never entered, a link never followed.
void Ns::MoveAside(const py::object& path) const {
  const py::object aside = Concat(path, py::str("_aside_" + RandomHex()));
  Host("os", "rename")(Fs(path), Fs(aside));
  Log(Concat("fixed name in the way, moved aside: ", aside));
}

bool Ns::MoveAsideUnlessFile(const py::object& path) const {
  const std::optional<py::object> status = EntryStatus(path);
  if (!status || (!IsLink(*status) && IsRegularFile(*status))) return false;
  MoveAside(path);
  return true;
}

bool Ns::ClearName(const py::object& path) const {
  const std::optional<py::object> status = EntryStatus(path);
  if (!status) return false;
  if (IsLink(*status) || IsRegularFile(*status)) return RemoveName(path);
  MoveAside(path);
  return true;
}

void Ns::WriteNew(const py::object& path, const char* mode, const py::object& data, std::string* written) const {
  const py::object target = Fs(path);
  // An unguessable name, so that nobody can have it ready; "x" refuses anything already there.
  const py::object temporary = Concat(target, py::str("." + RandomHex() + ".new"));
  try {
    py::object file = Open(temporary, mode);
    UseAndClose(file, [&] {
      file.attr("write")(data);
      file.attr("flush")();
      Host("os", "fsync")(file.attr("fileno")());
      if (written != nullptr) {
        *written = data.attr("replace")("\n", "\r\n")
                       .attr("encode")(file.attr("encoding"), file.attr("errors"))
                       .cast<std::string>();
      }
    });
    // The old file stays until the new one takes its name in one step: a kill leaves one of them.
    // A link is replaced itself, never its target; what the rename cannot take (a folder, a link
    // to one on Windows) goes aside first.
    try {
      Host("os", "replace")(temporary, target);
    } catch (py::error_already_set& error) {
      if (!Is(error, PyExc_OSError) || !MoveAsideUnlessFile(path)) throw;
      Host("os", "replace")(temporary, target);
    }
  } catch (py::error_already_set&) {
    try {
      RemoveName(temporary);
    } catch (py::error_already_set&) {
    }
    throw;
  }
}

bool IsLink(const py::object& status) {
  constexpr long kReparsePoint = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT: links and junctions
  if (py::bool_(py::module_::import("stat").attr("S_ISLNK")(status.attr("st_mode")))) return true;
  return (py::getattr(status, "st_file_attributes", py::int_(0)).cast<long>() & kReparsePoint) != 0;
}

std::string RandomHex() {
  std::random_device random;
  char text[17];
  std::snprintf(text, sizeof text, "%08x%08x", random(), random());
  return text;
}

py::object Concat(const py::object& left, const py::object& right) {
  PyObject* sum = PyNumber_Add(left.ptr(), right.ptr());
  if (sum == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(sum);
}

py::object Concat(const std::string& left, const py::object& right) {
  return Concat(py::str(left), right);
}

std::string ClassName(const py::error_already_set& error) {
  return py::str(error.type().attr("__name__")).cast<std::string>();
}

bool Is(const py::error_already_set& error, PyObject* type) {
  return PyErr_GivenExceptionMatches(error.type().ptr(), type) != 0;
}

bool Is(const py::error_already_set& error, const py::object& type) {
  return Is(error, type.ptr());
}

}  // namespace qo::upkit
