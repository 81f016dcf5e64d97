// The entry points the player calls to check for and stage an update, and the
// one-shot device-update flag.
#include <string>

#include "functions.h"

namespace qo::upkit {
namespace {

// Built anew on each call; both version requests send their JSON-string body under this content
// type.
py::dict JsonHeaders() {
  py::dict headers;
  headers["Content-Type"] = "application/json";
  return headers;
}

// The body both version requests serialise with json.dumps: the token and client version pass
// through as given, the product code is fixed.
py::dict VersionRequestBody(const py::object& token, const py::object& clientVersion) {
  py::dict body;
  body["token"] = token;
  body["productCode"] = kProductCode;
  body["clientVersion"] = clientVersion;
  return body;
}

// The version request's answer; an empty object after a request error (logged).
py::object SendVersionRequest(const Ns& ns, const py::object& url, const py::object& data) {
  try {
    // The body goes as the raw data of a GET, with a 5-second timeout.
    return ns.Host("requests", "get")(url, py::arg("data") = data, py::arg("headers") = JsonHeaders(),
                                      py::arg("timeout") = 5);
  } catch (py::error_already_set& error) {
    // Only the requests library's own errors (connection failures, timeouts and the like) become
    // the empty answer; any other Python error propagates.
    if (!Is(error, ns.Get("requests").attr("exceptions").attr("RequestException"))) throw;
    ns.Log("requests exception");
    // A default object holds no pointer, so the callers' `!response` test catches it.
    return py::object();
  }
}

// The status code's str(), for example 404 gives "404", to join into a log line.
std::string Decimal(const py::object& value) {
  return py::str(value).cast<std::string>();
}

// The answer's verdict: 1 accepted, 0 / -1 for the two known refusals, -2 else.
int VersionVerdict(const Ns& ns, const py::object& response) {
  try {
    py::object res = response.attr("json")();
    Print(res);
    ns.Log(ns.Host("json", "dumps")(res));
    // A body that is not JSON or lacks resultCode raises inside the try and gives -2; any
    // resultCode other than "fail" gives 1.
    if (py::object(res[py::str("resultCode")]).equal(py::str("fail"))) {
      py::object code = res[py::str("errorCode")];
      if (code.equal(py::str("VS046"))) return -1;
      if (code.equal(py::str("VS020"))) return 0;
      return -2;
    }
  } catch (py::error_already_set& error) {
    // Only Exception subclasses are handled here; other BaseExceptions pass up to the caller.
    if (!Is(error, PyExc_Exception)) throw;
    ns.Log("version response parse fail: " + ClassName(error));
    return -2;
  }
  return 1;
}

}  // namespace

// Answers -2 for an empty token, a request error, a status other than 200 or an unreadable answer,
// and otherwise the verdict of the answer.
py::object GetUpdateVersion(const Ns& ns) {
  ns.Log("get_update_version\r\n");
  py::object token = ns.Call("get_update_token");
  // Python truthiness: None and an empty string both count as no token.
  if (!py::bool_(token)) {
    ns.Log("update token empty -> failed");
    return py::int_(-2);
  }
  py::object url = Concat(ns.Call("get_update_url"), py::str("/apis/version"));
  ns.Log("get_update_url\r\n");
  ns.Log("  : get_update_url\r\n");
  // The token is logged only as _mask_secret returns it; the body below only through
  // _mask_sensitive.
  ns.Log(Concat(Concat("token : ", ns.Call("_mask_secret", token)), py::str("\r\n")));
  py::object currentVersion = ns.Call("read_registry_version");
  ns.Log(Concat(Concat("current version : ", currentVersion), py::str("\r\n")));
  py::object data = ns.Host("json", "dumps")(VersionRequestBody(token, currentVersion));
  Print("[send_body] :", ns.Call("_mask_sensitive", data));
  ns.Log(" >>>>\r\n");
  ns.Log(ns.Call("_mask_sensitive", data));
  py::object response = SendVersionRequest(ns, url, data);
  if (!response) return py::int_(-2);
  py::object status = response.attr("status_code");
  // Any status but 200, other 2xx codes included, is a failure.
  if (!status.equal(py::int_(200))) {
    ns.Log("version response code: " + Decimal(status));
    return py::int_(-2);
  }
  return py::int_(VersionVerdict(ns, response));
}

// Sends the same request, but an answer that is not "fail" is handed whole to
// parse_update_version, which decides the true or false result.
py::object DoUpdate(const Ns& ns) {
  py::object url = Concat(ns.Call("get_update_url"), py::str("/apis/version"));
  py::object token = ns.Call("get_update_token");
  if (!py::bool_(token)) {
    ns.Log("update token empty -> fail");
    return py::bool_(false);
  }
  py::object data = ns.Host("json", "dumps")(VersionRequestBody(token, ns.Call("read_registry_version")));
  ns.Log(Concat("update url : ", url));
  Print("[send_body] :", ns.Call("_mask_sensitive", data));
  ns.Log(ns.Call("_mask_sensitive", Concat("[send_body] :", data)));
  py::object response = SendVersionRequest(ns, url, data);
  if (!response) return py::bool_(false);
  py::object status = response.attr("status_code");
  if (!status.equal(py::int_(200))) {
    ns.Log("update response code: " + Decimal(status));
    return py::bool_(false);
  }
  py::object res;
  py::object resultCode;
  try {
    res = response.attr("json")();
    // Assigned to an object so that the key lookup, and a missing key's error, happens inside the
    // try.
    resultCode = res[py::str("resultCode")];
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_Exception)) throw;
    ns.Log("update response parse fail: " + ClassName(error));
    return py::bool_(false);
  }
  // Unlike the verdict, every "fail" gives false, whatever its errorCode.
  if (resultCode.equal(py::str("fail"))) return py::bool_(false);
  ns.Log("-------------   update response ------------");
  ns.Log(ns.Host("json", "dumps")(res));
  py::object parsed;
  try {
    parsed = ns.Call("parse_update_version", res);
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_Exception)) throw;
    ns.Log("parse_update_version exception: " + ClassName(error));
    return py::bool_(false);
  }
  // Compared with Python ==, so only a result equal to True counts as staged.
  if (parsed.equal(py::bool_(true))) {
    ns.Log("do update .... ok");
    return py::bool_(true);
  }
  ns.Log("do update .... NOK");
  return py::bool_(false);
}

py::object DeviceUpdateRequired(const Ns& ns) {
  py::str flag(kDeviceUpdateFile);
  // No flag file means no device update; the answer is 0.
  if (!ns.IsFile(flag)) return py::int_(0);
  // The flag is set; one held by another program cannot be cleared now and is read again later.
  try {
    ns.Remove(flag);
  } catch (py::error_already_set& error) {
    // Only an OS error is swallowed; the answer stays 1 since the flag was seen.
    if (!Is(error, PyExc_OSError)) throw;
    ns.Log("device update flag not removed: " + ClassName(error));
  }
  return py::int_(1);
}

void WriteDeviceUpdateRequired(const Ns& ns) {
  py::str flag(kDeviceUpdateFile);
  // The content "1" is never read: DeviceUpdateRequired tests only that the file exists.
  ns.WriteNew(flag, "x", py::str("1"));
}

}  // namespace qo::upkit
