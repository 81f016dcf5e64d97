// The installed version in the registry: read for the server requests, written
// after each staged version.
#include <string>

#include "functions.h"

namespace qo::upkit {
namespace {

py::object OpenKey(const Ns& ns, const char* hive, const char* path, const py::object& access) {
  py::object root = Winreg(ns, "ConnectRegistry")(py::none(), Winreg(ns, hive));
  return Winreg(ns, "OpenKey")(root, path, py::arg("reserved") = 0, py::arg("access") = access);
}

// DisplayVersion below hive\path; the key is closed whether the query worked or not.
py::object QueryDisplayVersion(const Ns& ns, const char* hive, const char* path) {
  py::object key = OpenKey(ns, hive, path, Winreg(ns, "KEY_QUERY_VALUE"));
  const py::object result =
      UseAndCloseKey(ns, key, [&] { return Winreg(ns, "QueryValueEx")(key, kDisplayVersionValue); });
  return result[py::int_(0)];
}

py::object WriteDisplayVersion(const Ns& ns, const char* path, const py::object& version, const char* failText) {
  try {
    py::object access = Winreg(ns, "KEY_SET_VALUE") | Winreg(ns, "KEY_QUERY_VALUE");
    py::object key = OpenKey(ns, "HKEY_CURRENT_USER", path, access);
    UseAndCloseKey(ns, key, [&] {
      Winreg(ns, "SetValueEx")(key, kDisplayVersionValue, 0, Winreg(ns, "REG_SZ"), version);
      // On the disk before the staged files it names are applied, whatever happens next.
      Winreg(ns, "FlushKey")(key);
    });
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_OSError)) throw;
    ns.Log(std::string(failText) + ClassName(error));
    return py::bool_(false);
  }
  return py::bool_(true);
}

}  // namespace

py::object ReadRegistryVersion(const Ns& ns) {
  try {
    return QueryDisplayVersion(ns, "HKEY_CURRENT_USER", kProductKey);
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_OSError)) throw;
  }
  try {
    return QueryDisplayVersion(ns, "HKEY_LOCAL_MACHINE", kMachineUninstallKey);
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_OSError)) throw;
  }
  return py::str("");
}

py::object WriteRegistryVersion(const Ns& ns, const py::object& version) {
  return WriteDisplayVersion(ns, kProductKey, version, "registry write fail(app): ");
}

py::object WriteRegistryControlPanelVersion(const Ns& ns, const py::object& version) {
  return WriteDisplayVersion(ns, kUserUninstallKey, version, "registry write fail(uninstall): ");
}

}  // namespace qo::upkit
