/*
 * Reports whether the server address override file may be read, using a value fixed at build time.
 */
#include "address_override.h"

#if !defined(UPKIT_URL_OVERRIDE)
#error "whether the address override file is read must come from the build settings"
#endif

namespace qo::upkit {

bool AddressOverrideAllowed() {
  return UPKIT_URL_OVERRIDE != 0;
}

}  // namespace qo::upkit
