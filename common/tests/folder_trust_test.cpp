// Which data folders the elevated programs write through, from descriptors written as SDDL text
// and read by a small parser here (the native tests have no windows.h).
#include "common/files/folder_trust.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace qo {
namespace {

// kProgramSid is what each judge is told is the program's own account, and what "PU" names below.
// kUserSid, named by "LU", is an account the judges are never told of.
constexpr std::string_view kProgramSid = "S-1-5-21-1004336348-1177238915-682003330-1000";
constexpr std::string_view kUserSid = "S-1-5-21-1004336348-1177238915-682003330-1013";

// Maps the SDDL short names used in the cases to SID strings. Any text not in the map, such as a
// full SID, passes through unchanged.
std::string SidOf(const std::string& text) {
  static const std::map<std::string, std::string> aliases = {
      {"SY", "S-1-5-18"}, {"BA", "S-1-5-32-544"}, {"BU", "S-1-5-32-545"},           {"WD", "S-1-1-0"},
      {"AU", "S-1-5-11"}, {"CO", "S-1-3-0"},      {"PU", std::string(kProgramSid)}, {"LU", std::string(kUserSid)}};
  const auto found = aliases.find(text);
  return found != aliases.end() ? found->second : text;
}

// Named rights come from the table. Any other text is read as hexadecimal, so "0x4" and "4" both
// give 4, and unparsable text gives 0.
std::uint32_t RightsOf(const std::string& text) {
  static const std::map<std::string, std::uint32_t> named = {{"FA", 0x1F01FF},   {"FR", 0x120089},   {"FW", 0x120116},
                                                             {"FX", 0x1200A9},   {"GA", 0x10000000}, {"GW", 0x40000000},
                                                             {"GR", 0x80000000}, {"GX", 0x20000000}};
  const auto found = named.find(text);
  if (found != named.end()) return found->second;
  return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

// "O:<sid>D:<flags>(<type>;<flags>;<rights>;;;<sid>)..." with "D:NO_ACCESS_CONTROL" for a NULL DACL.
FolderSecurity ParseSddl(const std::string& sddl) {
  FolderSecurity security;
  // Assumes the text starts with "O:". The owner is whatever lies between that and the first "D:".
  // For example, "O:BAD:P(...)" finds "D:" at index 4, giving owner "BA".
  const std::size_t daclAt = sddl.find("D:");
  security.ownerSid = SidOf(sddl.substr(2, daclAt - 2));
  const std::string dacl = sddl.substr(daclAt + 2);
  // A NULL DACL is recorded as having none, with no entries. The judges are left to treat that as
  // open to all.
  if (dacl.rfind("NO_ACCESS_CONTROL", 0) == 0) {
    security.hasDacl = false;
    return security;
  }
  // DACL flags such as "P" or "PAI" before the first '(' are skipped. Each parenthesised entry
  // becomes one AccessEntry, in text order.
  for (std::size_t open = dacl.find('('); open != std::string::npos; open = dacl.find('(', open + 1)) {
    const std::string ace = dacl.substr(open + 1, dacl.find(')', open) - open - 1);
    std::string fields[6];
    std::size_t start = 0;
    // Splits on ';' into exactly six fields. Missing trailing fields stay empty, and only type,
    // flags, rights and the sixth field (the SID) are used.
    for (int i = 0; i < 6; ++i) {
      const std::size_t end = ace.find(';', start);
      fields[i] = ace.substr(start, end == std::string::npos ? std::string::npos : end - start);
      start = end + 1;
    }
    AccessEntry entry;
    // Only "A" allows; every other type, such as "D", is kept as a deny. "IO" anywhere in the
    // flags marks the entry inherit-only, even when combined as "OICIIO".
    entry.allow = fields[0] == "A";
    entry.inheritOnly = fields[1].find("IO") != std::string::npos;
    entry.mask = RightsOf(fields[2]);
    entry.sid = SidOf(fields[5]);
    security.dacl.push_back(entry);
  }
  return security;
}

// Each case is an SDDL text and the verdict JudgeFolder must reach for it, given kProgramSid as
// the program's account.
TEST(FolderTrust, OwnerAndDaclDecideWhetherTheDataFolderIsWrittenThrough) {
  const struct {
    const char* name;
    const char* sddl;
    FolderTrust expected;
  } cases[] = {
      {"as the programs create it", "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FX;;;BU)", FolderTrust::Trusted},
      {"owned by SYSTEM", "O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", FolderTrust::Trusted},
      {"owned by the program's own account", "O:PUD:P(A;OICI;FA;;;PU)(A;OICI;FA;;;SY)(A;;FR;;;WD)",
       FolderTrust::Trusted},
      {"creator owner on children only", "O:BAD:P(A;OICI;FA;;;BA)(A;OICIIO;GA;;;CO)(A;OICI;FX;;;BU)",
       FolderTrust::Trusted},
      {"a denied write takes nothing away", "O:BAD:P(A;OICI;FA;;;BA)(D;OICI;FW;;;BU)", FolderTrust::Trusted},
      // Made by a user before the programs ever ran: whatever the DACL says, the owner can change it.
      {"owned by a user", "O:LUD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", FolderTrust::ForeignOwner},
      {"owned by Users", "O:BUD:P(A;OICI;FA;;;BA)", FolderTrust::ForeignOwner},
      {"owned by Everyone", "O:WDD:P(A;OICI;FA;;;BA)", FolderTrust::ForeignOwner},
      // ProgramData's defaults: users may create folders and files in it.
      {"users may create folders", "O:BAD:AI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;CI;0x4;;;BU)",
       FolderTrust::OpenToOthers},
      {"users may add files", "O:BAD:(A;OICI;FA;;;BA)(A;;0x2;;;BU)", FolderTrust::OpenToOthers},
      {"users may write through generic rights", "O:BAD:(A;OICI;FA;;;BA)(A;;GW;;;AU)", FolderTrust::OpenToOthers},
      {"a user may change the DACL", "O:BAD:(A;OICI;FA;;;BA)(A;;0x40000;;;LU)", FolderTrust::OpenToOthers},
      {"inherit-only write for users opens new folders", "O:BAD:(A;OICI;FA;;;BA)(A;OICIIO;FW;;;BU)",
       FolderTrust::OpenToOthers},
      {"everyone full control", "O:BAD:(A;OICI;FA;;;WD)", FolderTrust::OpenToOthers},
      {"NULL DACL", "O:BAD:NO_ACCESS_CONTROL", FolderTrust::OpenToOthers},
  };
  // SCOPED_TRACE names the case in any failure inside the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JudgeFolder(ParseSddl(c.sddl), kProgramSid), c.expected);
  }
}

// The same folder owned by "PU" stops being trusted once the judge is given no program account, or
// a different one. Ownership counts only for the SID passed in, besides SYSTEM and Administrators.
TEST(FolderTrust, WithoutTheProgramsAccountOnlySystemAndAdministratorsOwn) {
  const FolderSecurity security = ParseSddl("O:PUD:P(A;OICI;FA;;;PU)");
  EXPECT_EQ(JudgeFolder(security, ""), FolderTrust::ForeignOwner);
  EXPECT_EQ(JudgeFolder(security, kUserSid), FolderTrust::ForeignOwner);
}

// JudgeDataEntry has three outcomes: keep an owned, closed entry; reset the DACL of an owned entry
// others may write into; move aside anything foreign-owned or any link.
TEST(FolderTrust, WhatIsFoundInTheGuardedDataFolderIsKeptClosedOrMovedAside) {
  const struct {
    const char* name;
    const char* sddl;
    bool isLink;
    EntryAction expected;
  } cases[] = {
      {"ours and closed", "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FX;;;BU)", false, EntryAction::Keep},
      {"ours, users may add files", "O:BAD:AI(A;OICI;FA;;;BA)(A;CI;0x6;;;BU)", false, EntryAction::ResetDacl},
      {"a file a user made first", "O:LUD:(A;;FA;;;LU)(A;;FA;;;BA)", false, EntryAction::MoveAside},
      {"a folder Users own", "O:BUD:P(A;OICI;FA;;;BA)", false, EntryAction::MoveAside},
      // A junction needs no privilege: even one that looks like ours may lead anywhere.
      {"a link an administrator owns", "O:BAD:P(A;OICI;FA;;;BA)", true, EntryAction::MoveAside},
      {"a user's link", "O:LUD:P(A;;FA;;;LU)", true, EntryAction::MoveAside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JudgeDataEntry(ParseSddl(c.sddl), c.isLink, kProgramSid), c.expected);
  }
}

// JudgeInstalledFolder differs from JudgeDataEntry for real folders owned by another account,
// which are taken back rather than moved aside. A file under the folder's name, or any link, is
// always moved aside, whoever owns it.
TEST(FolderTrust, AnInstalledFolderAnotherAccountOwnsIsTakenBackWithWhatItHolds) {
  const struct {
    const char* name;
    const char* sddl;
    bool isLink;
    bool isFolder;
    EntryAction expected;
  } cases[] = {
      {"ours and closed", "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false, true, EntryAction::Keep},
      {"ours, users may add files", "O:BAD:AI(A;OICI;FA;;;BA)(A;CI;0x6;;;BU)", false, true, EntryAction::ResetDacl},
      {"a folder a user made first", "O:LUD:(A;OICI;FA;;;LU)(A;OICI;FA;;;BA)", false, true, EntryAction::TakeBack},
      {"a folder Users own", "O:BUD:P(A;OICI;FA;;;BA)", false, true, EntryAction::TakeBack},
      {"a user's file under the folder's name", "O:LUD:(A;;FA;;;LU)", false, false, EntryAction::MoveAside},
      {"our file under the folder's name", "O:BAD:P(A;;FA;;;BA)", false, false, EntryAction::MoveAside},
      {"a user's junction", "O:LUD:P(A;;FA;;;LU)", true, true, EntryAction::MoveAside},
      {"an administrator's junction", "O:BAD:P(A;OICI;FA;;;BA)", true, true, EntryAction::MoveAside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JudgeInstalledFolder(ParseSddl(c.sddl), c.isLink, c.isFolder, kProgramSid), c.expected);
  }
}

// JudgeStagedEntry looks only at the owner SID text and the link flag. An empty owner, as when it
// cannot be read, counts as foreign, and a link is reported as Link regardless of owner.
TEST(FolderTrust, OnlyWhatTheStagerMadeInTheTempFolderIsUsed) {
  const struct {
    const char* name;
    std::string owner;
    bool isLink;
    StagedEntryTrust expected;
  } cases[] = {
      {"made by the elevated player", "S-1-5-32-544", false, StagedEntryTrust::Stagers},
      {"made by SYSTEM", "S-1-5-18", false, StagedEntryTrust::Stagers},
      {"made by the program's own account", std::string(kProgramSid), false, StagedEntryTrust::Stagers},
      {"re-created by a user", std::string(kUserSid), false, StagedEntryTrust::ForeignOwner},
      {"owned by Users", "S-1-5-32-545", false, StagedEntryTrust::ForeignOwner},
      {"owner unreadable", "", false, StagedEntryTrust::ForeignOwner},
      {"a junction, whoever made it", "S-1-5-32-544", true, StagedEntryTrust::Link},
      {"a user's junction", std::string(kUserSid), true, StagedEntryTrust::Link},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JudgeStagedEntry(c.owner, c.isLink, kProgramSid), c.expected);
  }
}

}  // namespace
}  // namespace qo
