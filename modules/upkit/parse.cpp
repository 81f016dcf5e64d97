// Turns the server's version list into staged versions, in list order.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/staging/staging_record.h"
#include "functions.h"
#include "record.h"

namespace qo::upkit {
namespace {

constexpr int kMaxVersions = 100;
constexpr int kMaxDeletes = 100;

py::object Entry(const py::object& files, int x) {
  return files[py::str("data")][py::str("versions")][py::int_(x)];
}

// One member of entry x, read at once: an item accessor looks its key up only
// when its value is used, and a read that is never used must still fail.
py::object Member(const py::object& files, int x, const char* name) {
  return Entry(files, x)[py::str(name)];
}

// Frees a fixed name (a folder there goes aside, logged) and ignores an OS error: a file that
// is not there or is held by another program does not stop the run.
void RemoveQuietly(const Ns& ns, const py::object& path) {
  try {
    ns.ClearName(path);
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_OSError)) throw;
  }
}

// Counts the list up to the limit; the first index past its end ends it.
int CountVersions(const py::object& files) {
  int count = 0;
  for (int x = 0; x < kMaxVersions; ++x) {
    try {
      Member(files, x, "version");
    } catch (py::error_already_set& error) {
      if (!Is(error, PyExc_IndexError)) throw;
      break;
    }
    ++count;
  }
  return count;
}

void WriteCountFile(const Ns& ns, int count) {
  py::str countFile(kVersionCountFile);
  if (ns.IsFile(countFile)) {
    try {
      ns.Remove(countFile);
      ns.Log("remove mz_version_count.txt success!!");
    } catch (py::error_already_set& error) {
      if (!Is(error, PyExc_OSError)) throw;
      ns.Log("remove mz_version_count.txt fail!!");
    }
  }
  // The count only feeds the launcher's progress display, which reads an old or missing file as
  // well: a count file held by another program (which the rename cannot replace) stays as it was.
  try {
    ns.WriteNew(countFile, "x", py::str(std::to_string(count) + "\n"));
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_PermissionError)) throw;
  }
}

// The staged version's extraction from the verified package and marker stripping; false stops
// the run.
bool ExtractVersion(const Ns& ns, const py::object& version, const py::object& package, const py::object& fullPath) {
  if (!ExtractVerified(ns, version, package)) return false;
  ns.Log("tar extract success!!");
  // The run staged from the verified bytes in memory: an archive held by another program (a
  // scanner, say) is left behind, as after a failed extraction.
  if (ns.IsFile(fullPath)) RemoveQuietly(ns, fullPath);
  return true;
}

// The updater copy is replaced by the one this version carries, if any.
bool RefreshUpdaterCopy(const Ns& ns, const py::object& extractPath) {
  py::str copy(kUpdaterCopy);
  if (ns.IsFile(copy)) {
    try {
      ns.Remove(copy);
      Print(" remove ... ok\r\n");
    } catch (py::error_already_set& error) {
      if (!Is(error, PyExc_OSError)) throw;
      Print(" remove ... NOK\r\n");
    }
  } else {
    // A folder or a link to one would keep the launcher from copying the updater there.
    RemoveQuietly(ns, copy);
  }
  if (!py::bool_(ns.Call("copy_patchrun_2_temp", extractPath))) return false;
  ns.Log("copy Patchrun to C:\\Windows\\Temp");
  return true;
}

// The version's deletion list, rewritten from scratch; the bytes written, or nothing when the
// version has no entries (and so no list). `text` receives the list's text.
std::optional<std::string> WriteDeletionList(const Ns& ns, const py::object& files, int x, const py::object& version,
                                             py::object& text) {
  py::object delFilename =
      Concat(Concat(Concat(py::str(kTempFolderWithBackslash), py::str(kDeletionListPrefix)), version),
             py::str(kDeletionListSuffix));
  RemoveQuietly(ns, delFilename);
  std::optional<std::string> written;
  text = py::str("");
  for (int y = 0; y < kMaxDeletes; ++y) {
    py::object name;
    try {
      name = Member(files, x, "deleteFiles")[py::int_(y)][py::str("fileName")];
    } catch (py::error_already_set& error) {
      if (!Is(error, PyExc_IndexError)) throw;
      break;
    }
    // The list so far, written anew for each line: the file is always one this run created.
    text = Concat(text, Concat(name, py::str("\n")));
    if (!written) written.emplace();
    ns.WriteNew(delFilename, "x", text, &*written);
    ns.Log("write delete file list");
  }
  return written;
}

// The versions file's text for these versions: one line each, in order.
std::string LinesOf(const std::vector<std::string>& versions) {
  std::string text;
  for (const std::string& version : versions)
    text += version + "\n";
  return text;
}

void RecordVersion(const Ns& ns, const py::object& version) {
  py::object writer = ns.Get("registry_writer");
  if (writer.is_none()) {
    ns.Call("write_registry_version", version);
    ns.Call("write_registry_control_panel_version", version);
  } else {
    writer(version);
  }
}

}  // namespace

py::object ParseUpdateVersion(const Ns& ns, const py::object& files) {
  int upgradeCount = 0;
  ns.Log("=== parse update packet");
  ns.Log("\r\n\r\n");
  ns.Log(ns.Host("json", "dumps")(files));
  ns.Log("\r\n\r\n");
  // What an earlier run staged stays staged and listed first, as long as its record vouches for
  // it; a record that cannot be read now may vouch for more than anything written over it.
  std::optional<qo::StagingRecord> old = KeptRecord(ns);
  if (!old) return py::bool_(false);
  std::vector<std::string> kept = old->Versions();
  // The label the updater goes back to when a staged version can never be installed.
  if (kept.empty()) {
    const py::object installed = ns.Call("read_registry_version");
    if (py::isinstance<py::str>(installed)) old->SetBaseVersion(installed.cast<std::string>());
  }
  // Removed by name, a link too; the run writes a file of its own. Kept versions stay listed:
  // their list is replaced in one step, once the record that names them is stored.
  if (kept.empty()) RemoveQuietly(ns, py::str(kVersionsFile));
  py::object listed = py::str(LinesOf(kept));
  RunRecord record(ns);
  if (!Recorded(ns, [&] { record.Start(std::move(*old)); })) return py::bool_(false);
  if (!kept.empty()) ns.WriteNew(py::str(kVersionsFile), "x", listed);
  for (const std::string& version : kept)
    ns.Log("unfinished version kept: " + version);
  const int count = CountVersions(files);
  ns.Log("parse_update_version ... OK (" + std::to_string(count) + ")");
  if (count != 0) WriteCountFile(ns, count);

  for (int x = 0; x < kMaxVersions; ++x) {
    py::object version;
    try {
      version = Member(files, x, "version");
    } catch (py::error_already_set& error) {
      if (!Is(error, PyExc_IndexError)) throw;
      ns.Log(upgradeCount == 0 ? std::string("parse_update_version ... NOK(version is not specified) ")
                               : "parse_update_version ... OK (" + std::to_string(upgradeCount) + ")");
      return py::bool_(true);
    }
    py::object url = Member(files, x, "tarFilePath");
    py::object expectedHash = Member(files, x, "tarFileHash");
    // The version names files and folders: refuse anything that could leave
    // the staging folder before a byte is written for it.
    if (!py::isinstance<py::str>(version) || !qo::IsVersionName(version.cast<std::string>())) {
      ns.Log("parse_update_version ... NOK(version name refused)");
      return py::bool_(false);
    }
    const std::string name = version.cast<std::string>();
    const auto keptAt = std::find(kept.begin(), kept.end(), name);
    const bool stagedAgain = keptAt != kept.end();
    if (stagedAgain) {
      // Listed once, where this run stages it.
      const size_t keptSize = LinesOf(kept).size();
      kept.erase(keptAt);
      listed =
          Concat(py::str(LinesOf(kept)), listed[py::slice(static_cast<py::ssize_t>(keptSize), py::len(listed), 1)]);
    }
    Print("\r\n", "version:", version);
    Print("\r\n", "tarFilePath:", url);
    Print("\r\n", "tarFileHash:", expectedHash);
    py::object package;
    if (!DownloadAndVerify(ns, version, url, expectedHash, listed, package)) return py::bool_(false);
    py::object fullPath = Concat(Concat(py::str(kTempFolderWithBackslash), version), py::str(".tar"));
    py::object extractPath = Concat(py::str(kTempFolderWithBackslash), version);
    // A kept version's record entries stay until the new extraction is complete: a failure
    // before leaves them vouching for what was staged, and an old folder that could not go aside
    // with them.
    if (!ExtractVersion(ns, version, package, fullPath)) return py::bool_(false);
    if (!Recorded(ns, [&] { record.AddVersion(version, package); })) return py::bool_(false);
    package = py::object();  // the package is held once, and only as long as needed
    if (!RefreshUpdaterCopy(ns, extractPath)) return py::bool_(false);
    if (!Recorded(ns, [&] { record.UpdaterRefreshed(version); })) return py::bool_(false);
    py::object listText;
    if (const auto list = WriteDeletionList(ns, files, x, version, listText)) {
      if (!Recorded(ns, [&] { record.DeletionListWritten(version, *list, listText); })) return py::bool_(false);
    }
    RecordVersion(ns, version);
    ++upgradeCount;
  }
  return py::bool_(true);
}

}  // namespace qo::upkit
