#include "updater/rules/merge_rules.h"

std::wstring RelativePartAfterMarker(std::wstring_view stagedPath) {
  constexpr std::wstring_view kMarker = L"Quelto Player\\";
  const size_t at = stagedPath.find(kMarker);
  if (at == std::wstring_view::npos) return {};
  return std::wstring(stagedPath.substr(at + kMarker.size()));
}

bool TakesTempRoute(std::string_view destination) {
  return destination.find(".exe") != std::string_view::npos ||
         destination.find(".EXE") != std::string_view::npos;
}

std::wstring DirectoryOfFile(std::wstring_view filePath) {
  const size_t slash = filePath.find_last_of(L'\\');
  if (slash == std::wstring_view::npos) return {};
  return std::wstring(filePath.substr(0, slash + 1));
}
