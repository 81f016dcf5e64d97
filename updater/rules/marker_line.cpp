/*
 * Line-end trimming and the plain-folder-name test for marker lines.
 */
#include "marker_line.h"

void StripOneLineEnd(std::string& line)
{
    if (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
}

bool IsPlainFolderName(std::string_view line)
{
    if (line.find_first_of("\\/:") != std::string_view::npos)
        return false;
    // An empty line also gives npos here, so it is refused.
    return line.find_first_not_of(". ") != std::string_view::npos;
}
