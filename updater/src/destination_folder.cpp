#include "updater/src/destination_folder.h"

#include "common/directory_listing.h"

namespace qou {

std::wstring UpperCased(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

DestinationFolder::DestinationFolder(const std::wstring& folder) {
  const qo::DirectoryListing listing(folder);
  for (const WIN32_FIND_DATAW& entry : listing.Entries())
    m_attributesByName.emplace(UpperCased(entry.cFileName), entry.dwFileAttributes);
}

DWORD DestinationFolder::Attributes(const std::wstring& name) const {
  const auto found = m_attributesByName.find(UpperCased(name));
  return found == m_attributesByName.end() ? INVALID_FILE_ATTRIBUTES : found->second;
}

}  // namespace qou
