// Unpacking a verified package into the staging folder and stripping the
// packaging marker from its files.
#include <string>

#include "functions.h"

namespace qo::upkit {
namespace {

constexpr const char kMarker[] = "ORVO";
constexpr size_t kMarkerSize = 4;

}  // namespace

py::object SafeExtractTar(const Ns& ns, const py::object& fullPath, const py::object& dest) {
  try {
    py::object tarfile = ns.Get("tarfile");
    py::object hostDest = ns.Fs(dest);
    py::object archive = tarfile.attr("open")(ns.Fs(fullPath));
    UseAndClose(archive, [&] {
      py::object members = archive.attr("getmembers")();
      // Every member is screened before anything is written, so one unsafe
      // member keeps the whole archive out.
      for (py::handle member : members)
        tarfile.attr("data_filter")(member, hostDest);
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
  py::object join = ns.Get("os").attr("path").attr("join");
  for (py::handle step : ns.Host("os", "walk")(ns.Fs(directory))) {
    py::tuple entry = py::reinterpret_borrow<py::tuple>(step);
    for (py::handle name : entry[2]) {
      ns.Call("remove_orvo_from_file", join(entry[0], name));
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
