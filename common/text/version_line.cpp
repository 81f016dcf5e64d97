/*
 * Checks whether a versions-file line names a folder directly inside the temp folder.
 */
#include "common/text/version_line.h"

bool IsPlainFolderName(std::string_view line) {
  if (line.find_first_of("\\/:") != std::string_view::npos) return false;
  return line.find_first_not_of(". ") != std::string_view::npos;
}
