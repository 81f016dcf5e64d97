// The player's daily log with sensitive values masked, and the masking names.
#include <string>

#include "functions.h"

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

void EnsureDir(const Ns& ns, const char* path) {
  py::str dir(path);
  if (!ns.Exists(dir)) ns.Host("os", "makedirs")(ns.Fs(dir));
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
  EnsureDir(ns, kDataFolder);
  EnsureDir(ns, kLogFolderWithBackslash);
  py::object path =
      Concat(Concat(Concat(py::str(kLogFolderWithBackslash), py::str("CPlayer_")), date), py::str(".txt"));
  py::object timeText = Now(ns, "%Y-%m-%d %H:%M:%S");
  py::object masked = ns.Call("_mask_sensitive", log);
  py::object record = Concat(Concat(Concat(Concat("[", timeText), py::str("] ")), masked), py::str("\r\n"));
  try {
    ns.AppendText(path, record);
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_OSError)) throw;
    py::object alternate =
        Concat(Concat(Concat(py::str(kLogFolderWithBackslash), py::str("CPlayer2_")), date), py::str(".txt"));
    ns.AppendText(alternate, record);
  }
  ns.Host("time", "sleep")(0.2);
}

}  // namespace qo::upkit
