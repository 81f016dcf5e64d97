// Where a Windows path of drive C: lies on a non-Windows host.
#pragma once

#include <optional>
#include <string>

namespace qo::upkit {

// Maps "C:\Windows\Temp\x" below drive_root (a host directory standing in for
// drive C:). Each component takes the spelling of an existing entry that
// matches it without regard to case, as Windows would find it; components
// that do not exist yet keep their own spelling. Nothing for other paths.
std::optional<std::string> MapDriveC(const std::string& path, const std::string& driveRoot);

}  // namespace qo::upkit
