// Whole-file access and folder trees for tests. Narrow paths are ANSI (the
// programs' marker and log paths); wide ones are used for folder walks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qotest {

// Writes the bytes exactly (binary), replacing the file; creates missing parent folders.
bool WriteWholeFile(const std::wstring& path, std::string_view bytes);
bool WriteWholeFile(const std::string& path, std::string_view bytes);

// The file's bytes exactly (binary); nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::wstring& path);
std::optional<std::string> ReadWholeFile(const std::string& path);

bool PathExists(const std::wstring& path);
bool PathExists(const std::string& path);
bool IsFolder(const std::wstring& path);

// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateFolders(const std::wstring& path);

// Removes a file or a whole folder tree (read-only and hidden entries too);
// true when nothing is left at the path. Junctions and links are removed
// themselves, never entered, also those whose target has gone (Unix links,
// through the Unix side: unix_link.h).
bool RemoveTree(const std::wstring& path);

// Copies a file, creating the target's folders; replaces an existing target.
bool CopyFileTo(const std::wstring& from, const std::wstring& to);

// A fresh empty folder below %TEMP% for one test (not a fixed path).
std::wstring MakeScratchFolder(const std::wstring& name);

std::wstring Widen(std::string_view ansi);
std::string Narrow(std::wstring_view wide);

}  // namespace qotest
