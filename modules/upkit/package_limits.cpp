/*
 * Returns the package download's connect and read limits, each build macro converted to double in
 * that order.
 */
#include "package_limits.h"

#if !defined(UPKIT_PACKAGE_CONNECT_TIMEOUT) || !defined(UPKIT_PACKAGE_READ_TIMEOUT)
#error "the package download limits must come from the build settings"
#endif

namespace qo::upkit {

PackageLimits PackageDownloadLimits() {
  return {static_cast<double>(UPKIT_PACKAGE_CONNECT_TIMEOUT), static_cast<double>(UPKIT_PACKAGE_READ_TIMEOUT)};
}

}  // namespace qo::upkit
