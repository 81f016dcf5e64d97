#include "socket_error_marker.h"

#include <string>

#include "common/files/new_file.h"
#include "common/paths/staging_paths.h"
#include "common/text/text_convert.h"

namespace qol {

// Appended, yet written as a new file of the launcher's own: the old content is kept only when it
// was read from a plain file, never through a link someone left under the fixed name.
void AppendSocketErrorMarker() {
  const std::wstring path = qo::FromActiveCodePage(qo::kSocketErrorFile);
  const std::string text = qo::ReadWithoutFollowing(path).value_or(std::string()) + "fail";
  const std::wstring scratch = path + L".new";
  if (!qo::WriteFileAnew(scratch, path, text)) qo::WriteFileAnew(scratch, path, text);
}

}  // namespace qol
