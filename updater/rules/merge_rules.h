// Rules of the staged-tree merge: where a staged entry goes and how it is moved.
#pragma once

#include <string>
#include <string_view>

// What follows the first "Quelto Player\" in a staged path; empty when the marker is missing.
std::wstring RelativePartAfterMarker(std::wstring_view stagedPath);

// Executables are moved in two steps through destination + ".tmp". The test is a plain,
// case-sensitive substring test on the whole destination: "x.exe.config" qualifies, "x.Exe" not.
bool TakesTempRoute(std::string_view destination);

// The directory of a file path, keeping its trailing backslash.
std::wstring DirectoryOfFile(std::wstring_view filePath);
