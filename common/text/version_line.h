// Rule for the lines of the versions file.
#pragma once

#include <string_view>

// A versions-file line must name a folder directly in the temp folder: no separator, no colon,
// and not a name made only of dots and blanks (the system trims those to ".", ".." or nothing).
// Blanks inside or around a name are kept: such folder names are valid.
bool IsPlainFolderName(std::string_view line);
