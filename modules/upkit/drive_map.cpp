/*
 * MapDriveC splits the path with DriveCComponents and appends each part through ExistingSpelling,
 * so each lookup runs in the folder built so far.
 */
#include "drive_map.h"

#include <filesystem>
#include <system_error>

#include "common/text/name_fold.h"
#include "rules.h"

namespace qo::upkit {
namespace {

namespace fs = std::filesystem;

// The existing entry of dir that Windows would open for name, or name itself.
std::string ExistingSpelling(const fs::path& dir, const std::string& name) {
  std::error_code error;
  // An exact hit skips the scan; when the directory is missing or unreadable, the iterator fails
  // at once and the name keeps its spelling.
  if (fs::exists(dir / name, error)) return name;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (qo::SameName(entry, name)) return entry;
  }
  return name;
}

}  // namespace

std::optional<std::string> MapDriveC(const std::string& path, const std::string& driveRoot) {
  const auto parts = DriveCComponents(path);
  if (!parts) return std::nullopt;
  fs::path host(driveRoot);
  for (const std::string& part : *parts) {
    host /= ExistingSpelling(host, part);
  }
  return host.string();
}

}  // namespace qo::upkit
