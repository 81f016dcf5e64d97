// Fetching one package and proving it is the announced one.
#include <string>

#include "functions.h"
#include "package_limits.h"

namespace upkit {
namespace {

// Hashed in pieces so that verifying never holds a second copy of a package.
constexpr int kHashChunk = 1 << 20;

void HashWholeFile(const Ns& ns, const py::object& full_path, const py::object& hasher) {
  py::object file = ns.Open(full_path, "rb");
  try {
    for (;;) {
      py::object chunk = file.attr("read")(kHashChunk);
      if (py::len(chunk) == 0) break;
      hasher.attr("update")(chunk);
    }
  } catch (py::error_already_set&) {
    file.attr("close")();
    throw;
  }
  file.attr("close")();
}

// SHA-256 of the stored file as lower-case hex, printed once the file was read
// back. An unreadable file prints nothing and counts as empty content, so its
// digest cannot match.
py::object StoredDigest(const Ns& ns, const py::object& full_path) {
  py::object hasher = ns.Host("hashlib", "sha256")();
  bool was_read = false;
  try {
    HashWholeFile(ns, full_path, hasher);
    was_read = true;
    Print("hash : ", hasher.attr("hexdigest")());
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_OSError)) throw;
    if (!was_read) hasher = ns.Host("hashlib", "sha256")();
  }
  return hasher.attr("hexdigest")();
}

// The package request's time limits as the HTTP client takes them: (connect,
// each wait for data), in seconds.
py::tuple PackageTimeout() {
  const PackageLimits limits = PackageDownloadLimits();
  return py::make_tuple(limits.connect_seconds, limits.read_seconds);
}

}  // namespace

py::object DownloadImage(const Ns& ns, const py::object& url, const py::object& save_path,
                         const py::object& file_name) {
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
    if (!ns.Exists(save_path)) ns.Host("os", "makedirs")(ns.Fs(save_path));
    py::object target = ns.Get("os").attr("path").attr("join")(save_path, file_name);
    py::object file = ns.Open(target, "wb");
    try {
      // The body is held once, by the response; it is written as it is.
      file.attr("write")(response.attr("content"));
    } catch (py::error_already_set&) {
      file.attr("close")();
      throw;
    }
    file.attr("close")();
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_OSError)) throw;
    ns.Log("download save fail: " + ClassName(error));
    return py::bool_(false);
  }
  return py::bool_(true);
}

bool DownloadAndVerify(const Ns& ns, const py::object& version, const py::object& url,
                       const py::object& expected_hash) {
  py::str save_path(kTempDir);
  ns.Log(Concat("download try  url :", ns.Call("_mask_url", url)));
  ns.Log(Concat("download try save path :", save_path));
  py::object file_name = Concat(version, py::str(".tar"));
  ns.Log(Concat("download try file name :", file_name));
  if (!py::bool_(ns.Call("download_image", url, save_path, file_name))) return false;
  py::object full_path = Concat(save_path, file_name);
  Print("save_path : ", save_path);
  Print("full_path : ", full_path);
  ns.Log(Concat("download success : ", full_path));
  py::object digest = StoredDigest(ns, full_path);
  if (!digest.equal(expected_hash)) {
    Print("hash mismatch org:", digest, "\r\n");
    Print("recevie hash : ", expected_hash, "\r\n");
    ns.Log(Concat(Concat(Concat(Concat("hash mismatch (rx_val:", expected_hash), py::str(") ")),
                         Concat("(my_val:", digest)),
                  py::str(") ")));
    return false;
  }
  ns.AppendText(py::str(kVersionsFile), Concat(version, py::str("\n")));
  ns.Log("hash compair success !!");
  return true;
}

}  // namespace upkit
