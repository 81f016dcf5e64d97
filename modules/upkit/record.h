// The staging record of one run: every file the verified packages put into the two staged
// trees, the updater copy and each deletion list, with their SHA-256. The elevated programs
// act only on what it names; it is rewritten after every change, and its own SHA-256 goes
// below HKEY_LOCAL_MACHINE, where only administrators write.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/staging/staging_record.h"
#include "host.h"

namespace qo::upkit {

class RunRecord {
 public:
  explicit RunRecord(const Ns& ns) : m_ns(ns) {}

  // The record of what this run keeps from earlier ones (empty: nothing), in a file this process
  // creates, whoever made the old one.
  void Start(qo::StagingRecord kept);
  // The version and its staged files, digested from the verified package bytes (never read
  // back from the disk, where anyone may have changed them) with the marker cut off. Called once
  // its extraction is complete: a kept version's old entries give way in the same store, so that
  // until then they still vouch for what was staged before.
  void AddVersion(const py::object& version, const py::object& package);
  // After the updater copy was refreshed: the digest of the version's own updater, or none.
  void UpdaterRefreshed(const py::object& version);
  // The bytes that the version's deletion list received, and its text: each line is an entry the
  // version retires.
  void DeletionListWritten(const py::object& version, const std::string& bytes, const py::object& text);

 private:
  void Store();

  const Ns& m_ns;
  qo::StagingRecord m_record;
};

// What a new run keeps of the old record: all of it, in record order, when it is trusted; an empty
// record when it is missing or not trusted; nothing (logged "staging record unreadable, update
// stopped: " + class name) when the record file or its digest is there but cannot be read now.
std::optional<qo::StagingRecord> KeptRecord(const Ns& ns);

// Runs a record step; an OS or tar error is logged ("staging record fail: " + class name) and
// gives false, since nothing staged is installed without the record.
template <class Step>
bool Recorded(const Ns& ns, Step step) {
  try {
    step();
  } catch (py::error_already_set& error) {
    if (!Is(error, PyExc_OSError) && !Is(error, ns.Get("tarfile").attr("TarError"))) throw;
    ns.Log("staging record fail: " + ClassName(error));
    return false;
  }
  return true;
}

}  // namespace qo::upkit
