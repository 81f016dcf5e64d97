// Rules of the staged-tree merge: how a staged file is moved.
#pragma once

#include <string_view>

namespace qou {

// Executables of the program tree go through destination + ".tmp". The test is a plain,
// case-sensitive substring test on the whole destination: "x.exe.config" qualifies, "x.Exe" not.
bool TakesTempRoute(std::string_view destination);

}  // namespace qou
