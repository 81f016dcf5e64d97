/*
 * Judges whether a folder's owner and DACL leave it to SYSTEM, Administrators and, when known, the
 * program's own account. JudgeFolder checks the owner first, then each allow entry that grants a
 * write right. FolderTrustText turns the verdict into log text.
 */
#include "common/folder_trust.h"

namespace qo {

namespace {

bool IsTrustedAccount(std::string_view sid, std::string_view programSid) {
  // An empty programSid matches nothing, so an account SID that could not be read never makes an
  // owner or entry trusted.
  return sid == kSystemSid || sid == kAdministratorsSid || (!programSid.empty() && sid == programSid);
}

}  // namespace

FolderTrust JudgeFolder(const FolderSecurity& security, std::string_view programSid) {
  if (!IsTrustedAccount(security.ownerSid, programSid)) return FolderTrust::ForeignOwner;
  if (!security.hasDacl) return FolderTrust::OpenToOthers;
  for (const AccessEntry& entry : security.dacl) {
    // Deny entries, and allow entries without any write right, cannot open the folder.
    if (!entry.allow || (entry.mask & kWriteRights) == 0) continue;
    if (IsTrustedAccount(entry.sid, programSid) || entry.sid == kCreatorOwnerSid) continue;
    // Inherit-only entries count too: they open every folder created inside.
    return FolderTrust::OpenToOthers;
  }
  return FolderTrust::Trusted;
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
  // Reached only for a value outside the three listed ones.
  return "unknown";
}

}  // namespace qo
