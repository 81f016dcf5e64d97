// Whether the elevated programs may write through a folder of the data folder, decided from the
// folder's security descriptor alone (owner and DACL, SIDs as text): users may create folders in
// C:\ProgramData and own what they create, and what the elevated player loads lives there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qo {

inline constexpr std::string_view kSystemSid = "S-1-5-18";
inline constexpr std::string_view kAdministratorsSid = "S-1-5-32-544";
inline constexpr std::string_view kCreatorOwnerSid = "S-1-3-0";

struct AccessEntry {
  bool allow = true;         // an allowed entry; denied entries take nothing away from the rule
  std::uint32_t mask = 0;    // access rights as stored (generic rights included)
  bool inheritOnly = false;  // applies to what is created inside, not to the folder itself
  std::string sid;
};

struct FolderSecurity {
  std::string ownerSid;
  bool hasDacl = true;  // false: a NULL DACL, which grants everyone everything
  std::vector<AccessEntry> dacl;
};

enum class FolderTrust {
  Trusted,       // owned by SYSTEM, Administrators or the account the program runs as; only they may write
  ForeignOwner,  // owned by anyone else: never written through
  OpenToOthers,  // trusted owner, but others may write or create in it: its DACL is set again
};

// Rights that let someone change the folder or what is in it: write or append data (add a file
// or a folder), delete children, delete, change the DACL or the owner, generic write or all.
inline constexpr std::uint32_t kWriteRights =
    0x0002 | 0x0004 | 0x0040 | 0x00010000 | 0x00040000 | 0x00080000 | 0x10000000 | 0x40000000;

// `programSid`: the account the elevated program runs as (an administrator). CREATOR OWNER
// entries give the creator of a child its rights; only a trusted writer can create one, so they
// open nothing to others.
FolderTrust JudgeFolder(const FolderSecurity& security, std::string_view programSid);

const char* FolderTrustText(FolderTrust trust);

// True for SYSTEM, Administrators and the account the program runs as.
bool IsTrustedOwner(std::string_view ownerSid, std::string_view programSid);

// What was staged in C:\Windows\Temp is used only when the stager made it: owned by SYSTEM,
// Administrators or the program's account, and no link (anyone may make a junction there).
enum class StagedEntryTrust { Stagers, Link, ForeignOwner };
StagedEntryTrust JudgeStagedEntry(std::string_view ownerSid, bool isLink, std::string_view programSid);
const char* StagedEntryTrustText(StagedEntryTrust trust);

// What the programs do with an entry of the data folder's guarded part before anything elevated
// writes there or loads from there.
enum class EntryAction {
  Keep,       // ours and closed to others
  ResetDacl,  // ours, but others may write: the programs' DACL is set again
  MoveAside,  // a link, or owned by another account: renamed away unentered
  TakeBack,   // a folder files are installed in, owned by another account: owned and closed again
};

// `isLink`: the entry is a reparse point (a junction, a symbolic or mount-point link), whoever
// made it: anyone may make a junction where they may make a folder.
EntryAction JudgeDataEntry(const FolderSecurity& security, bool isLink, std::string_view programSid);

// A folder of the data tree the update installs into: what an earlier update installed in it stays
// installed, so a folder another account owns is taken back in place rather than moved aside; a
// link, or anything but a folder, is moved aside unentered.
EntryAction JudgeInstalledFolder(const FolderSecurity& security, bool isLink, bool isFolder,
                                 std::string_view programSid);

}  // namespace qo
