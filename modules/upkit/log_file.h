// The player's log file, opened so that nobody else decides where its lines land: every user
// may create folders in C:\ProgramData, and the player runs as administrator.
#pragma once

#include <memory>

#include "host.h"

namespace qo::upkit {

// The product's log folders: the data folder and its Logs, each made when missing (the host's
// error when that fails propagates) and then checked on an open handle: a real folder, not a
// link, owned by SYSTEM, Administrators or the account the player runs as. While an object
// lives the two stay what was checked (on Windows nobody may rename or delete them meanwhile).
class LogFolders {
 public:
  explicit LogFolders(const Ns& ns);
  ~LogFolders();
  LogFolders(const LogFolders&) = delete;
  LogFolders& operator=(const LogFolders&) = delete;

  // Both folders passed their checks.
  bool Trusted() const;
  // The log file at `path` (a file of Logs, as the module spells it) opened for appending in text
  // mode, through no link; None when the folders are not trusted or the name holds anything but a
  // regular file with one name and a trusted owner. Other errors of the open propagate.
  py::object OpenForAppend(const py::object& path) const;

 private:
  struct Handles;
  const Ns& m_ns;
  std::unique_ptr<Handles> m_handles;
};

}  // namespace qo::upkit
