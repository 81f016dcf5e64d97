// Whether the server address override file is read. A build setting; only
// address_override.cpp sees its value, so a build with the other value compiles
// that one unit anew.
#pragma once

namespace qo::upkit {

bool AddressOverrideAllowed();

}  // namespace qo::upkit
