// Finding the update server, the machine identifier, the installed version and
// the update token.
#include <string>

#include "address_override.h"
#include "functions.h"
#include "rules.h"

#ifndef UPKIT_BASE_URL
#error "UPKIT_BASE_URL must come from the build settings"
#endif

namespace qo::upkit {
namespace {

constexpr int kOverrideReadLimit = 256;

// The base address after the override file; suffix is appended to both the
// built-in address and an override's address. Builds without the override
// never look at the file.
py::object ResolveAddress(const Ns& ns, const std::string& suffix) {
  std::string address = std::string(UPKIT_BASE_URL) + suffix;
  py::str overridePath(kServerOverrideFile);
  if (!AddressOverrideAllowed() || !ns.IsFile(overridePath)) return py::str(address);
  py::object file = ns.Open(overridePath, "r");
  UseAndClose(file, [&] {
    for (;;) {
      py::object piece = file.attr("readline")(kOverrideReadLimit);
      if (!py::bool_(piece)) break;
      const std::string line = WithoutLineEnds(piece.cast<std::string>());
      if (auto found = OverrideAddress(line)) address = *found + suffix;
    }
  });
  return py::str(address);
}

// Reads one value of an open key into data; false on an OS error. The key is
// closed either way.
bool QueryClosing(const Ns& ns, const py::object& key, const char* value, py::object& data) {
  try {
    data = Winreg(ns, "QueryValueEx")(key, value)[py::int_(0)];
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_OSError)) throw;
    Winreg(ns, "CloseKey")(key);
    return false;
  }
  Winreg(ns, "CloseKey")(key);
  return true;
}

}  // namespace

py::object GetUpdateUrl(const Ns& ns) {
  py::object url = ResolveAddress(ns, "");
  ns.Log(Concat("update_url: ", url));
  return url;
}

py::object GetUpdateTokenUrl(const Ns& ns) {
  py::object url = ResolveAddress(ns, "/apis/token");
  ns.Log(Concat("update_token_url: ", url));
  return url;
}

py::object GetSystemDeviceId(const Ns& ns) {
  py::object hive = Winreg(ns, "ConnectRegistry")(py::none(), Winreg(ns, "HKEY_LOCAL_MACHINE"));
  py::object key = Winreg(ns, "OpenKey")(hive, kMachineIdKey, py::arg("reserved") = 0,
                                         py::arg("access") = Winreg(ns, "KEY_QUERY_VALUE"));
  py::object data;
  if (!QueryClosing(ns, key, kMachineIdValue, data)) return py::str("");
  py::object id = data.attr("replace")("{", "").attr("replace")("}", "");
  ns.Call("_register_device_id", id);
  Print("device_id : ", ns.Call("_mask_device_id", id));
  return id;
}

py::object GetVersion(const Ns& ns) {
  py::object key = Winreg(ns, "OpenKey")(Winreg(ns, "HKEY_CURRENT_USER"), kProductKey, py::arg("reserved") = 0,
                                         py::arg("access") = Winreg(ns, "KEY_READ"));
  py::object data;
  if (QueryClosing(ns, key, kDisplayVersionValue, data)) return data;
  key = Winreg(ns, "OpenKey")(Winreg(ns, "HKEY_LOCAL_MACHINE"), kMachineUninstallKey, py::arg("reserved") = 0,
                              py::arg("access") = Winreg(ns, "KEY_READ"));
  if (QueryClosing(ns, key, kDisplayVersionValue, data)) return data;
  return py::str("");
}

py::object GetUpdateToken(const Ns& ns) {
  py::dict headers;
  headers["Content-Type"] = "application/json";
  // Outside the guarded block on purpose: an unreadable override file is the
  // caller's error, not a token failure.
  py::object url = Concat(ns.Call("get_update_url"), py::str("/apis/token"));
  py::object token;
  try {
    py::dict body;
    body["productCode"] = kProductCode;
    body["clientHash"] = ns.Call("get_system_device_id");
    py::object data = ns.Host("json", "dumps")(body);
    py::object response =
        ns.Host("requests", "put")(url, py::arg("data") = data, py::arg("headers") = headers, py::arg("timeout") = 5);
    token = response.attr("json")()[py::str("data")][py::str("token")];
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_Exception)) throw;
    ns.Log("get_update_token fail: " + ClassName(error));
    return py::str("");
  }
  if (!py::isinstance<py::str>(token) || py::len(token) == 0) {
    ns.Log("get_update_token fail: empty token");
    return py::str("");
  }
  ns.Call("_register_secret", token);
  return token;
}

}  // namespace qo::upkit
