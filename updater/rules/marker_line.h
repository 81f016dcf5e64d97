// Rules for the lines of the versions file and of deletion lists.
#pragma once

#include <string>
#include <string_view>

// Drops one trailing '\n' or '\r', the way both programs read marker lines.
void StripOneLineEnd(std::string& line);

// A versions-file line must name a folder directly in the temp folder: no separator, no colon,
// and not a name made only of dots and blanks (the system trims those to ".", ".." or nothing).
// Blanks inside or around a name are kept: such folder names are valid.
bool IsPlainFolderName(std::string_view line);
