/*
 * Checks the two tests a versions-file line goes through: exactly one trailing line end is
 * stripped, then what is left must be a plain folder name.
 */
#include "rules/marker_line.h"

#include <gtest/gtest.h>

namespace {

// With "\r\n" only the "\n" is removed, so a CRLF line keeps its "\r". Spaces are never trimmed.
TEST(MarkerLine, StripsExactlyOneLineEnd)
{
    const struct {
        const char* read;
        const char* line;
    } cases[] = {
        {"1.1.3.3\n", "1.1.3.3"}, {"1.1.3.3\r", "1.1.3.3"}, {"1.1.3.3\r\n", "1.1.3.3\r"},
        {"1.1.3.3", "1.1.3.3"},   {"\n", ""},               {"", ""},
        {" 1.1.3.3 \n", " 1.1.3.3 "},
    };
    for (const auto& c : cases) {
        std::string line = c.read;
        StripOneLineEnd(line);
        EXPECT_EQ(line, c.line) << "read: " << c.read;
    }
}

// Leading spaces and dots inside a name pass. Names made only of dots or spaces, separators, drive
// prefixes and UNC forms fail, so a line cannot point outside the temp folder.
TEST(MarkerLine, AcceptsOnlyPlainFolderNames)
{
    const struct {
        const char* line;
        bool plain;
    } cases[] = {
        {"1.1.3.3", true},
        {" 1.1.3.3", true},
        {"1.1.3.3 beta", true},
        {"1.1.3", true},  // not a version folder for the launcher, still a folder name
        {".hidden", true},
        {"..\\ProgramData", false},
        {"..", false},
        {".", false},
        {"...", false},
        {" .. ", false},
        {"   ", false},
        {"a/b", false},
        {"a\\b", false},
        {"C:1.1.3.3", false},
        {"D:\\staging", false},
        {"\\\\server\\share", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainFolderName(c.line), c.plain) << "line: [" << c.line << "]";
}

}  // namespace
