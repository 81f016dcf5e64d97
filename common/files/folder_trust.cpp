/*
 * Turns an entry's owner and DACL into a judgement. JudgeFolder is the base: it checks the owner
 * first, then every allowing entry with write rights. JudgeDataEntry maps that result onto an
 * action. JudgeInstalledFolder turns a move into a take-back for a real folder. SYSTEM,
 * Administrators and an optional program account count as trusted throughout.
 */
#include "common/files/folder_trust.h"

namespace qo {

namespace {

// An empty programSid adds no account, so an empty owner SID never matches through it.
bool IsTrustedAccount(std::string_view sid, std::string_view programSid) {
  return sid == kSystemSid || sid == kAdministratorsSid || (!programSid.empty() && sid == programSid);
}

}  // namespace

FolderTrust JudgeFolder(const FolderSecurity& security, std::string_view programSid) {
  if (!IsTrustedAccount(security.ownerSid, programSid)) return FolderTrust::ForeignOwner;
  // A missing DACL grants everyone full access, so the folder counts as open.
  if (!security.hasDacl) return FolderTrust::OpenToOthers;
  for (const AccessEntry& entry : security.dacl) {
    // Deny entries, and entries without write rights, never make a folder open.
    if (!entry.allow || (entry.mask & kWriteRights) == 0) continue;
    if (IsTrustedAccount(entry.sid, programSid) || entry.sid == kCreatorOwnerSid) continue;
    // Inherit-only entries count too: they open every folder created inside.
    return FolderTrust::OpenToOthers;
  }
  return FolderTrust::Trusted;
}

bool IsTrustedOwner(std::string_view ownerSid, std::string_view programSid) {
  return IsTrustedAccount(ownerSid, programSid);
}

StagedEntryTrust JudgeStagedEntry(std::string_view ownerSid, bool isLink, std::string_view programSid) {
  if (isLink) return StagedEntryTrust::Link;
  return IsTrustedAccount(ownerSid, programSid) ? StagedEntryTrust::Stagers : StagedEntryTrust::ForeignOwner;
}

const char* StagedEntryTrustText(StagedEntryTrust trust) {
  switch (trust) {
    case StagedEntryTrust::Stagers:
      return "the stager's";
    case StagedEntryTrust::Link:
      return "a link";
    case StagedEntryTrust::ForeignOwner:
      return "owned by another account";
  }
  return "unknown";
}

EntryAction JudgeDataEntry(const FolderSecurity& security, bool isLink, std::string_view programSid) {
  // A link is moved aside whoever owns it, before its DACL is looked at.
  if (isLink) return EntryAction::MoveAside;
  switch (JudgeFolder(security, programSid)) {
    case FolderTrust::Trusted:
      return EntryAction::Keep;
    case FolderTrust::OpenToOthers:
      return EntryAction::ResetDacl;
    case FolderTrust::ForeignOwner:
      break;
  }
  return EntryAction::MoveAside;
}

EntryAction JudgeInstalledFolder(const FolderSecurity& security, bool isLink, bool isFolder,
                                 std::string_view programSid) {
  if (isLink || !isFolder) return EntryAction::MoveAside;
  const EntryAction action = JudgeDataEntry(security, false, programSid);
  // A stranger's real folder is taken back in place rather than moved, so what it holds stays;
  // Keep and ResetDacl pass through unchanged.
  return action == EntryAction::MoveAside ? EntryAction::TakeBack : action;
}

const char* FolderTrustText(FolderTrust trust) {
  switch (trust) {
    case FolderTrust::Trusted:
      return "trusted";
    case FolderTrust::ForeignOwner:
      return "owned by another account";
    case FolderTrust::OpenToOthers:
      return "writable by other accounts";
  }
  return "unknown";
}

}  // namespace qo
