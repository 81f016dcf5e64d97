// How the module reaches the host interpreter: its own namespace, the host's
// modules (looked up at call time so that a test or the player can replace
// them) and the few texts and file helpers every part uses.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace qo::upkit {

namespace py = pybind11;

// The module namespace. Internal calls go through it so that rebinding a
// module attribute changes what the module itself calls.
class Ns {
 public:
  explicit Ns(py::dict globals) : m_globals(std::move(globals)) {}

  py::object Get(const char* name) const;
  template <class... Args>
  py::object Call(const char* name, Args&&... args) const {
    return Get(name)(std::forward<Args>(args)...);
  }
  // An attribute of an imported host module, e.g. Host("os", "remove").
  py::object Host(const char* module, const char* attr) const { return Get(module).attr(attr); }

  void Log(const py::object& text) const { Call("my_logging", text); }
  void Log(const std::string& text) const { Call("my_logging", py::str(text)); }

  // The host's file system view of a path text (see HostPath below).
  py::object Fs(const py::object& path) const;

  bool IsFile(const py::object& path) const;
  bool Exists(const py::object& path) const;
  void Remove(const py::object& path) const;
  // The host's open() on the mapped path; text files written end lines in CR LF.
  py::object Open(const py::object& path, const char* mode) const;
  // The whole file in binary mode: open, read, close.
  py::object ReadAll(const py::object& path) const;
  // data written in the given mode: open, write, close.
  void Write(const py::object& path, const char* mode, const py::object& data) const;
  // One line appended in text mode.
  void AppendText(const py::object& path, const py::object& text) const { Write(path, "a", text); }
  // A whole file under a name anyone may have taken first (C:\Windows\Temp): the data goes into a
  // file created exclusively under a unique name, flushed and synced, then renamed over the name,
  // which replaces a file or a link itself (never its target); what the rename cannot replace (a
  // folder) is moved aside unentered and logged. mode is "x" (text, lines end in CR LF) or "xb".
  // For text, `written` receives the bytes that reached the disk.
  void WriteNew(const py::object& path, const char* mode, const py::object& data, std::string* written = nullptr) const;
  // Removes the name itself (a link, not what it points to); false when nothing was there.
  bool RemoveName(const py::object& path) const;
  // Moves what holds the name aside to the name + "_aside_" + 16 hex digits and logs it ("fixed
  // name in the way, moved aside: " + the new name), unless it is a regular file; false then, or
  // when nothing is there.
  bool MoveAsideUnlessFile(const py::object& path) const;
  // Frees a fixed name: a file or a link (itself) is removed, anything else (a folder) is moved
  // aside unentered and logged as above; false when nothing was there. OS errors propagate (a
  // held file stays).
  bool ClearName(const py::object& path) const;

 private:
  std::optional<py::object> EntryStatus(const py::object& path) const;
  void MoveAside(const py::object& path) const;

  py::dict m_globals;
};

// left + right with the host's "+" (a TypeError for mismatched types, as the
// host would raise it).
py::object Concat(const py::object& left, const py::object& right);
py::object Concat(const std::string& left, const py::object& right);

// The host's print(): values separated by one blank, newline at the end.
template <class... Args>
void Print(Args&&... args) {
  py::dict builtins = py::reinterpret_borrow<py::dict>(PyEval_GetBuiltins());
  builtins["print"](std::forward<Args>(args)...);
}

// Runs use(); when it raises a Python error, closes resource (a file or an
// archive) and raises that error again, unchanged.
template <class Use>
decltype(auto) CloseOnError(const py::object& resource, Use& use) {
  try {
    return use();
  } catch (py::error_already_set&) {
    resource.attr("close")();
    throw;
  }
}

// Runs use() and closes resource afterwards, also when use() raises a Python
// error, which then propagates unchanged. Returns what use() returns.
template <class Use>
auto UseAndClose(const py::object& resource, Use&& use) -> decltype(use()) {
  if constexpr (std::is_void_v<decltype(use())>) {
    CloseOnError(resource, use);
    resource.attr("close")();
  } else {
    auto result = CloseOnError(resource, use);
    resource.attr("close")();
    return result;
  }
}

// The host's winreg attribute of that name.
inline py::object Winreg(const Ns& ns, const char* attr) {
  return ns.Host("winreg", attr);
}

// Runs use() with an open winreg key and closes the key afterwards (winreg.CloseKey), also when
// use() raises; returns what use() returns.
template <class Use>
auto UseAndCloseKey(const Ns& ns, const py::object& key, Use&& use) -> decltype(use()) {
  try {
    if constexpr (std::is_void_v<decltype(use())>) {
      use();
      Winreg(ns, "CloseKey")(key);
    } else {
      auto result = use();
      Winreg(ns, "CloseKey")(key);
      return result;
    }
  } catch (py::error_already_set&) {
    Winreg(ns, "CloseKey")(key);
    throw;
  }
}

// An os.lstat() result that is a link: a symbolic link, a junction or another reparse point.
bool IsLink(const py::object& status);

// 16 random hex digits, for names nobody can have prepared.
std::string RandomHex();

// The class name of a Python error: what the logs carry, never the message.
std::string ClassName(const py::error_already_set& error);

// True when the error is an instance of the host's class.
bool Is(const py::error_already_set& error, PyObject* type);
bool Is(const py::error_already_set& error, const py::object& type);

}  // namespace qo::upkit
