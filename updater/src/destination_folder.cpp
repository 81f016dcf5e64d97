/*
 * Opens one installed folder and keeps its handle, checks that it is a directory and, when
 * refused, not a link, may have a stranger's data folder guarded and reopened, then lists its
 * entries once into an upper-cased map that Attributes answers from.
 */
#include "updater/src/destination_folder.h"

#include "common/files/data_folder.h"
#include "common/files/directory_listing.h"
#include "common/files/handle_ops.h"
#include "common/log/log.h"
#include "common/files/security_info.h"
#include "common/staging/staged_tree.h"
#include "updater/src/apply_steps.h"

namespace qou {

std::wstring UpperCased(std::wstring text) {
  // CharUpperBuffW converts in place over the string's own length; the empty check skips a
  // zero-length call.
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

DestinationFolder::DestinationFolder(const std::wstring& folder, Link link, bool judgeOwner) {
  Hold(folder, link);
  // Only a held folder can be judged; ownership is read through the handle just opened.
  if (judgeOwner && m_state == State::Held && !IsOurs()) {
    // A stranger's folder in the data tree would keep its staged files staged for ever: taken
    // back, it is ours again with what was installed in it, and the files arrive.
    m_handle.Reset();
    const qo::FolderTrust trust = qo::GuardInstalledFolder(folder);
    WriteDataFolderNotes();
    if (trust != qo::FolderTrust::Trusted) {
      m_state = State::Foreign;
      return;
    }
    Hold(folder, link);
  }
  // Missing, Link, Foreign and Unheld folders get no listing, so Attributes reports every name
  // absent.
  if (m_state != State::Held) return;
  TheApplySteps().DestinationListed(folder);
  const qo::DirectoryListing listing(folder);
  for (const WIN32_FIND_DATAW& entry : listing.Entries())
    m_attributesByName.emplace(UpperCased(entry.cFileName), entry.dwFileAttributes);
}

void DestinationFolder::Hold(const std::wstring& folder, Link link) {
  // When links are refused, the reparse point itself is opened rather than what it points to.
  const DWORD linkFlag = link == Link::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
  m_handle = qo::UniqueHandle(CreateFileW(
      folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE,
      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | linkFlag, nullptr));
  if (!m_handle) {
    m_holdError = GetLastError();
    // Only the two not-found codes count as Missing; any other open error is Unheld.
    m_state =
        m_holdError == ERROR_FILE_NOT_FOUND || m_holdError == ERROR_PATH_NOT_FOUND ? State::Missing : State::Unheld;
    return;
  }
  const DWORD attributes = qo::AttributesOf(m_handle.Get());
  // The name is held now: asking by name tells about the held entry.
  if (link == Link::Refuse && qo::ShowsALink(attributes, folder)) {
    m_handle.Reset();
    m_state = State::Link;
    return;
  }
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    m_holdError = GetLastError();
    m_handle.Reset();
    m_state = State::Unheld;
    return;
  }
  // A plain file at the folder's name counts as Missing, with ERROR_DIRECTORY recorded.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    m_holdError = ERROR_DIRECTORY;
    m_handle.Reset();
    m_state = State::Missing;
    return;
  }
  m_state = State::Held;
}

bool DestinationFolder::IsOurs() const {
  const std::optional<qo::FolderSecurity> security = qo::ReadSecurity(m_handle.Get());
  return security && qo::JudgeDataEntry(*security, false, qo::ProgramAccountSid()) == qo::EntryAction::Keep;
}

DWORD DestinationFolder::Attributes(const std::wstring& name) const {
  const auto found = m_attributesByName.find(UpperCased(name));
  return found == m_attributesByName.end() ? INVALID_FILE_ATTRIBUTES : found->second;
}

}  // namespace qou
