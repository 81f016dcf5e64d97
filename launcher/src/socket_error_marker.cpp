#include "socket_error_marker.h"

#include <cstdio>

#include "common/staging_paths.h"

namespace qol {

void AppendSocketErrorMarker() {
  std::FILE* file = std::fopen(qo::kSocketErrorFile, "a+");
  if (!file) file = std::fopen(qo::kSocketErrorFile, "a+");
  if (!file) return;
  std::fputs("fail", file);
  std::fclose(file);
}

}  // namespace qol
