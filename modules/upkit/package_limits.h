// Time limits of a package download, in seconds. They are build settings; only
// package_limits.cpp sees their values, so a build with other limits compiles
// that one unit anew.
#pragma once

namespace upkit {

struct PackageLimits {
  double connect_seconds;  // to establish the connection
  double read_seconds;     // for each wait for data, not for the whole transfer
};

PackageLimits PackageDownloadLimits();

}  // namespace upkit
