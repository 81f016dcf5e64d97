// The player's daily log with sensitive values masked, and the masking names.
#include <string>

#include "functions.h"
#include "log_file.h"

namespace qo::upkit {
namespace {

constexpr const char* kNoMaskModule =
    "[\xea\xb0\x80\xeb\xa6\xac\xea\xb8\xb0 \xeb\xaa\xa8\xeb\x93\x88 \xec\x97\x86\xec\x9d\x8c]";
constexpr const char* kMaskNames[][2] = {
    {"mask_sensitive", "_mask_sensitive"},         {"mask_secret", "_mask_secret"},
    {"mask_device_id", "_mask_device_id"},         {"mask_url", "_mask_url"},
    {"register_device_id", "_register_device_id"}, {"register_secret", "_register_secret"},
};

py::object Now(const Ns& ns, const char* format) {
  return ns.Get("datetime").attr("datetime").attr("now")().attr("strftime")(format);
}

// One record appended through a file opened by `folders`; false when it would not open the name.
bool AppendRecord(const LogFolders& folders, const py::object& path, const py::object& record) {
  py::object file = folders.OpenForAppend(path);
  if (file.is_none()) return false;
  UseAndClose(file, [&] { file.attr("write")(record); });
  return true;
}

// Nothing else may be said about a line that was not written: the log is where it would go.
void NotWritten() {
  PySys_WriteStderr("upkit: log line not written, the log folder or file is not the player's own\n");
}

void BindFallbacks(py::module_& module) {
  module.def(
      "_mask_sensitive",
      [](py::object text) -> py::object { return py::isinstance<py::str>(text) ? py::str(kNoMaskModule) : text; },
      py::arg("text"), "Fallback masking: any text becomes a fixed notice; other values pass.");
  module.def(
      "_mask_secret", [](py::object v) -> py::object { return py::bool_(v) ? py::str("***") : v; }, py::arg("v"),
      "Fallback masking: a truthy value becomes \"***\".");
  module.def(
      "_mask_device_id", [](py::object v) -> py::object { return py::bool_(v) ? py::str("***") : v; }, py::arg("v"),
      "Fallback masking: a truthy value becomes \"***\".");
  module.def(
      "_mask_url", [](py::object v) -> py::object { return py::bool_(v) ? py::str(kNoMaskModule) : v; }, py::arg("v"),
      "Fallback masking: a truthy value becomes a fixed notice.");
  module.def(
      "_register_device_id", [](py::object) {}, py::arg("v"), "Fallback registration: does nothing.");
  module.def(
      "_register_secret", [](py::object) {}, py::arg("v"), "Fallback registration: does nothing.");
}

}  // namespace

void BindMasking(py::module_ module) {
  try {
    py::module_ mask = py::module_::import("src.log_mask");
    for (const auto& names : kMaskNames)
      module.attr(names[1]) = mask.attr(names[0]);
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_Exception)) throw;
    BindFallbacks(module);
  }
}

void MyLogging(const Ns& ns, const py::object& log) {
  py::object date = Now(ns, "%Y%m%d");
  // Every user may create folders in C:\ProgramData: a folder or file that is not the product's
  // own (a link, another account's) is never written through, and the line is dropped.
  const LogFolders folders(ns);
  py::object path =
      Concat(Concat(Concat(py::str(kLogFolderWithBackslash), py::str("CPlayer_")), date), py::str(".txt"));
  py::object timeText = Now(ns, "%Y-%m-%d %H:%M:%S");
  py::object masked = ns.Call("_mask_sensitive", log);
  py::object record = Concat(Concat(Concat(Concat("[", timeText), py::str("] ")), masked), py::str("\r\n"));
  bool written = false;
  try {
    written = AppendRecord(folders, path, record);
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_OSError)) throw;
  }
  if (!written) {
    py::object alternate =
        Concat(Concat(Concat(py::str(kLogFolderWithBackslash), py::str("CPlayer2_")), date), py::str(".txt"));
    if (!AppendRecord(folders, alternate, record)) NotWritten();
  }
  ns.Host("time", "sleep")(0.2);
}

}  // namespace qo::upkit
