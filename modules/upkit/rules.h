// Plain rules of the update client: no Python, no file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qo::upkit {

// One line of the address override file: when it holds "update:" and "http",
// the text from the first "http" to the end; otherwise nothing.
std::optional<std::string> OverrideAddress(std::string_view line);

// The line with every CR and LF removed.
std::string WithoutLineEnds(std::string_view line);

// "C:\a\b" or "c:/a/b": the components after the drive ("a", "b"), empty
// ones dropped. Nothing when the text does not start with drive C.
std::optional<std::vector<std::string>> DriveCComponents(std::string_view path);

// Where a package member lands below the folder of `version`: its name with the version's top
// folder taken off, components joined with '/'. Either separator is taken; leading separators,
// empty and "." components are dropped and ".." steps back, as extraction resolves them. ""
// for the version folder itself; nothing for a member that lands anywhere else.
std::optional<std::string> MemberBelowVersion(std::string_view version, std::string_view memberName);

// The version names of a versions file's text, in file order: each line without its line end,
// kept when it is a version name.
std::vector<std::string> ListedVersions(std::string_view text);

}  // namespace qo::upkit
