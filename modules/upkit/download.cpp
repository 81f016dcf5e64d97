// Fetching one package and proving it is the announced one.
#include <string>

#include "functions.h"
#include "package_limits.h"

namespace qo::upkit {
namespace {

// The stored package read back whole, once: these bytes are both verified and recorded, so that
// a file changed on the disk afterwards cannot slip into the record. An unreadable file counts
// as empty content, whose digest cannot match; false then.
bool ReadBack(const Ns& ns, const py::object& fullPath, py::object& content) {
  content = py::bytes();
  try {
    content = ns.ReadAll(fullPath);
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_OSError)) throw;
    content = py::bytes();
    return false;
  }
  return true;
}

// The package request's time limits as the HTTP client takes them: (connect,
// each wait for data), in seconds.
py::tuple PackageTimeout() {
  const PackageLimits limits = PackageDownloadLimits();
  return py::make_tuple(limits.connectSeconds, limits.readSeconds);
}

}  // namespace

py::object DownloadImage(const Ns& ns, const py::object& url, const py::object& savePath, const py::object& fileName) {
  ns.Log("download try ....... ");
  py::object response;
  try {
    // One plain GET of the url; only the time limits are added, so that a
    // server that stalls or trickles ends as a request error.
    response = ns.Host("requests", "get")(url, py::arg("timeout") = PackageTimeout());
  } catch (py::error_already_set& error) {
    if (!Is(error, ns.Get("requests").attr("exceptions").attr("RequestException"))) throw;
    ns.Log("download fail: " + ClassName(error));
    return py::bool_(false);
  }
  py::object status = response.attr("status_code");
  if (!status.equal(py::int_(200))) {
    ns.Log("download fail code: " + py::str(status).cast<std::string>());
    return py::bool_(false);
  }
  try {
    if (!ns.Exists(savePath)) ns.Host("os", "makedirs")(ns.Fs(savePath));
    py::object target = ns.Get("os").attr("path").attr("join")(savePath, fileName);
    // The body is held once, by the response; it is written as it is, into a file of its own.
    ns.WriteNew(target, "xb", response.attr("content"));
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_OSError)) throw;
    ns.Log("download save fail: " + ClassName(error));
    return py::bool_(false);
  }
  return py::bool_(true);
}

bool DownloadAndVerify(const Ns& ns, const py::object& version, const py::object& url, const py::object& expectedHash,
                       py::object& listed, py::object& verified) {
  py::str savePath(kTempFolderWithBackslash);
  ns.Log(Concat("download try  url :", ns.Call("_mask_url", url)));
  ns.Log(Concat("download try save path :", savePath));
  py::object fileName = Concat(version, py::str(".tar"));
  ns.Log(Concat("download try file name :", fileName));
  if (!py::bool_(ns.Call("download_image", url, savePath, fileName))) return false;
  py::object fullPath = Concat(savePath, fileName);
  Print("save_path : ", savePath);
  Print("full_path : ", fullPath);
  ns.Log(Concat("download success : ", fullPath));
  py::object content;
  const bool wasRead = ReadBack(ns, fullPath, content);
  py::object digest = ns.Host("hashlib", "sha256")(content).attr("hexdigest")();
  if (wasRead) Print("hash : ", digest);
  if (!digest.equal(expectedHash)) {
    Print("hash mismatch org:", digest, "\r\n");
    Print("recevie hash : ", expectedHash, "\r\n");
    ns.Log(Concat(
        Concat(Concat(Concat("hash mismatch (rx_val:", expectedHash), py::str(") ")), Concat("(my_val:", digest)),
        py::str(") ")));
    return false;
  }
  listed = Concat(listed, Concat(version, py::str("\n")));
  ns.WriteNew(py::str(kVersionsFile), "x", listed);
  ns.Log("hash compair success !!");
  verified = content;
  return true;
}

}  // namespace qo::upkit
