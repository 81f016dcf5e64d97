/*
 * Builds staging-area paths from a version string and maps staged file names to their install
 * locations. It also reads marker files line by line through fgets, and turns a marker's first
 * line into a number.
 */
#include "common/paths/staging_paths.h"

#include "common/text/marker_text.h"

namespace qo {

std::string VersionFolderPath(std::string_view version) {
  std::string path(kTempFolder);
  path.push_back('\\');
  path.append(version);
  return path;
}

std::string DeletionListPath(std::string_view version) {
  std::string path(kTempFolder);
  path.append("\\").append(kDeletionListPrefix).append(version).append(kDeletionListSuffix);
  return path;
}

std::wstring InstalledPathOfStaged(std::wstring_view below) {
  const struct {
    std::wstring_view tree;
    std::wstring_view mergeRoot;
  } trees[] = {{kStagedProgramBelowW, kProgramMergeRoot}, {kStagedDataBelowW, kDataMergeRoot}};
  for (const auto& t : trees) {
    // Needs a backslash right after the tree name and at least one character after it. "Program
    // Files\Quelto Player\qolauncher.exe" maps to kProgramMergeRoot + "qolauncher.exe"; the bare
    // tree name, or "...Quelto PlayerX\a", gives empty. The match is case-sensitive.
    if (below.size() > t.tree.size() + 1 && below.substr(0, t.tree.size()) == t.tree && below[t.tree.size()] == L'\\')
      return std::wstring(t.mergeRoot) + std::wstring(below.substr(t.tree.size() + 1));
  }
  return {};
}

MarkerLineReader::MarkerLineReader(const char* path) : m_file(std::fopen(path, "r")) {}

MarkerLineReader::~MarkerLineReader() {
  if (m_file != nullptr) std::fclose(m_file);
}

bool MarkerLineReader::NextRaw(std::string& raw) {
  raw.clear();
  if (m_file == nullptr) return false;
  char buffer[kMarkerLineBufferSize] = {};
  // fgets stops after 255 characters or after a newline, whichever comes first.
  if (std::fgets(buffer, static_cast<int>(sizeof buffer), m_file) == nullptr) return false;
  raw = buffer;
  return true;
}

bool MarkerLineReader::Next(std::string& line) {
  if (!NextRaw(line)) return false;
  // Keeps the prefix that WithoutOneLineEnd measured, so only one line-end character is removed.
  line.resize(WithoutOneLineEnd(line).size());
  return true;
}

bool ReadMarkerLine(const char* path, std::string& line) {
  MarkerLineReader reader(path);
  return reader.Next(line);
}

std::int32_t ReadMarkerNumber(const char* path) {
  std::string line;
  // A file that is missing or empty gives 0, the same result as the text "0".
  if (!ReadMarkerLine(path, line)) return 0;
  return MarkerNumber(line);
}

}  // namespace qo
