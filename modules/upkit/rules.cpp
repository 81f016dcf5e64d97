/*
 * Text rules of the update client as pure functions over the given views: an override address from
 * one line, version names from a versions file's text, a line without CR and LF, the components of
 * a drive-C path, and the place a package member lands below a version folder. Backslash and slash
 * both count as separators, and the drive test takes only the ASCII letter C, in either case.
 */
#include "rules.h"

#include <algorithm>

#include "common/staging/staging_record.h"

namespace qo::upkit {
namespace {

char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

std::optional<std::string> OverrideAddress(std::string_view line) {
  if (line.find("update:") == std::string_view::npos) return std::nullopt;
  const size_t http = line.find("http");
  if (http == std::string_view::npos) return std::nullopt;
  return std::string(line.substr(http));
}

std::vector<std::string> ListedVersions(std::string_view text) {
  std::vector<std::string> versions;
  while (!text.empty()) {
    // find returns npos for a last line without LF, and min turns that into the text's end.
    // remove_prefix below is clamped the same way, so the loop ends.
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // Only one CR is dropped, so "a\r\r\n" leaves "a\r" for the version test.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (qo::IsVersionName(line)) versions.emplace_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return versions;
}

std::string WithoutLineEnds(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

std::optional<std::vector<std::string>> DriveCComponents(std::string_view path) {
  if (path.size() < 3 || FoldAscii(path[0]) != 'c' || path[1] != ':' || !IsSeparator(path[2])) {
    return std::nullopt;
  }
  std::vector<std::string> parts;
  std::string current;
  for (char c : path.substr(3)) {
    if (IsSeparator(c)) {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

std::optional<std::string> MemberBelowVersion(std::string_view version, std::string_view memberName) {
  std::vector<std::string_view> resolved;
  size_t start = 0;
  while (start <= memberName.size()) {
    size_t end = start;
    while (end < memberName.size() && !IsSeparator(memberName[end]))
      ++end;
    const std::string_view part = memberName.substr(start, end - start);
    if (part == "..") {
      if (resolved.empty()) return std::nullopt;  // above the extraction folder
      resolved.pop_back();
    } else if (!part.empty() && part != ".") {
      resolved.push_back(part);
    }
    start = end + 1;
  }
  if (resolved.empty() || resolved.front() != version) return std::nullopt;
  std::string below;
  for (size_t i = 1; i < resolved.size(); ++i) {
    if (i > 1) below.push_back('/');
    below.append(resolved[i]);
  }
  return below;
}

}  // namespace qo::upkit
