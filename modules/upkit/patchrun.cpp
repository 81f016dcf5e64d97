// The updater copy in the temporary folder, seen from the player's side.
#include <string>

#include "functions.h"

namespace qo::upkit {
namespace {

constexpr double kPause = 0.2;
constexpr int kCheckLimit = 10;

}  // namespace

py::object CopyPatchrun2Temp(const Ns& ns, const py::object& path) {
  py::object source = Concat(path, py::str(kStagedUpdater));
  if (!ns.Exists(source)) return py::bool_(true);
  try {
    // A file of its own under the fixed name, never one that was there.
    ns.WriteNew(py::str(kUpdaterCopy), "xb", ns.ReadAll(source));
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_OSError)) throw;
    ns.Log("copy Patchrun fail: " + ClassName(error));
    return py::bool_(false);
  }
  ns.Log("copy Patchrun to C:\\Windows\\Temp");
  return py::bool_(true);
}

py::object FindPatchrunProcess(const Ns& ns) {
  for (py::handle process : ns.Host("psutil", "process_iter")()) {
    if (process.attr("name")().equal(py::str(kUpdaterExeName))) return py::bool_(true);
  }
  return py::bool_(false);
}

void DeletePatchrun(const Ns& ns) {
  int count = 0;
  while (py::bool_(ns.Call("find_patchrun_process"))) {
    ++count;
    ns.Host("time", "sleep")(kPause);
    Print(count);
    if (count > kCheckLimit) break;
  }
  if (count <= kCheckLimit) {
    py::str copy(kUpdaterCopy);
    if (!ns.Exists(copy)) {
      Print("The file does not exist");
      return;
    }
    // A folder under the name goes aside (logged); a copy held by another program stays, and the
    // player goes on.
    try {
      ns.ClearName(copy);
    } catch (py::error_already_set& error) {
      if (!Is(error, PyExc_OSError)) throw;
      ns.Log("delete Patchrun fail: " + ClassName(error));
    }
    return;
  }
  ns.Log("Patchrun process is exist!!");
  Print("Patchrun process is exist!!");
}

}  // namespace qo::upkit
