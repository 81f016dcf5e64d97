// Time limits of a package download, in seconds. They are build settings; only
// package_limits.cpp sees their values, so a build with other limits compiles
// that one unit anew.
#pragma once

namespace qo::upkit {

struct PackageLimits {
  double connectSeconds;  // to establish the connection
  double readSeconds;     // for each wait for data, not for the whole transfer
};

PackageLimits PackageDownloadLimits();

}  // namespace qo::upkit
