/*
 * Creates the data folder and its subfolders with a fixed protected access list, and decides
 * whether an existing folder may be used. It reads the folder's owner and access entries and hands
 * them to JudgeFolder. A folder judged OpenToOthers gets the protected list written over its own
 * and counts as trusted if that succeeds. A junction is judged as the link and then as its target.
 * PrepareDataFolder runs the check once per process and caches the verdict in two globals, which
 * later calls return unchanged.
 */
#include "common/data_folder.h"

#include <aclapi.h>
#include <sddl.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "common/staging_paths.h"
#include "common/text_convert.h"
#include "common/win_handle.h"

namespace qo {

namespace {

// SYSTEM and Administrators full control, Users read and execute; protected from inheritance.
constexpr wchar_t kProtectedDacl[] = L"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// Owns memory that Win32 calls hand out for release with LocalFree, such as SID strings and
// security descriptors.
class LocalMemory {
 public:
  explicit LocalMemory(void* memory = nullptr) : m_memory(memory) {}
  ~LocalMemory() {
    if (m_memory != nullptr) LocalFree(m_memory);
  }
  LocalMemory(const LocalMemory&) = delete;
  LocalMemory& operator=(const LocalMemory&) = delete;
  void* Get() const { return m_memory; }
  // Hands out the slot for an out-parameter; a pointer already held is overwritten, not freed.
  void** Receive() { return &m_memory; }

 private:
  void* m_memory;
};

std::string SidText(PSID sid) {
  LPSTR text = nullptr;
  // A null SID or a failed conversion gives an empty string; otherwise the text is copied into the
  // result before LocalMemory frees it.
  if (sid == nullptr || !ConvertSidToStringSidA(sid, &text)) return {};
  const LocalMemory owned(text);
  return text;
}

// Text form of the SID of the account the process runs under, or empty when the token cannot be
// read.
std::string ProgramAccountSid() {
  HANDLE rawToken = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return {};
  const UniqueHandle token(rawToken);
  DWORD size = 0;
  // This first call, with no buffer, only reports the size needed.
  GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  // Held in 8-byte units: TOKEN_USER holds pointers.
  std::vector<std::uint64_t> buffer((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
  // A size of zero means the first call failed for another reason, so no SID is returned.
  if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
  return SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

// The owner and DACL pointers point into the descriptor, so every SID is turned into text before
// LocalMemory frees it; nullopt when the descriptor cannot be read.
std::optional<FolderSecurity> ReadSecurity(HANDLE folder) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  LocalMemory descriptor;
  if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                      &dacl, nullptr, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.Receive())) != ERROR_SUCCESS)
    return std::nullopt;
  FolderSecurity security;
  security.ownerSid = SidText(owner);
  // A null DACL is recorded as hasDacl false with no entries.
  security.hasDacl = dacl != nullptr;
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    const auto* header = static_cast<ACE_HEADER*>(ace);
    // Allowed and denied entries share their layout up to the SID.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE) {
      // An entry the rule does not know (object or callback entries) is taken as a grant to others.
      if (header->AceType == ACCESS_ALLOWED_OBJECT_ACE_TYPE || header->AceType == ACCESS_ALLOWED_CALLBACK_ACE_TYPE)
        security.dacl.push_back({true, 0xFFFFFFFFu, false, "unknown"});
      continue;
    }
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    AccessEntry entry;
    entry.allow = header->AceType == ACCESS_ALLOWED_ACE_TYPE;
    entry.mask = allowed->Mask;
    // Inherit-only entries apply to children rather than to the folder itself; the flag is kept
    // for JudgeFolder.
    entry.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
    // The SID is stored inline from SidStart onward, so its address is the SID.
    entry.sid = SidText(const_cast<DWORD*>(&allowed->SidStart));
    security.dacl.push_back(entry);
  }
  return security;
}

// Writes the DACL of kProtectedDacl and marks it protected, so entries inherited from the parent
// stop applying; this needs the WRITE_DAC access that OpenForJudging tries first.
bool SetProtectedDacl(HANDLE folder) {
  LocalMemory descriptor;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          kProtectedDacl, SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.Receive()), nullptr))
    return false;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor.Get(), &present, &dacl, &defaulted)) return false;
  return SetSecurityInfo(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                         nullptr, nullptr, dacl, nullptr) == ERROR_SUCCESS;
}

// DACL write access is asked first so JudgeHeld can tighten the folder; if that is refused, the
// folder is opened for reading only. FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened, and
// linkFlag chooses the reparse point itself or its target.
UniqueHandle OpenForJudging(const std::wstring& path, DWORD linkFlag) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | linkFlag;
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  UniqueHandle folder(CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES, share, nullptr,
                                  OPEN_EXISTING, flags, nullptr));
  if (!folder)
    folder.Reset(
        CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING, flags, nullptr));
  return folder;
}

// An unreadable descriptor counts as ForeignOwner. Only OpenToOthers is repaired, becoming Trusted
// once the protected DACL is written; any other verdict is returned as JudgeFolder gave it.
FolderTrust JudgeHeld(HANDLE folder, const std::string& programSid) {
  const std::optional<FolderSecurity> security = ReadSecurity(folder);
  if (!security) return FolderTrust::ForeignOwner;
  const FolderTrust trust = JudgeFolder(*security, programSid);
  if (trust != FolderTrust::OpenToOthers) return trust;
  return SetProtectedDacl(folder) ? FolderTrust::Trusted : FolderTrust::OpenToOthers;
}

// Process-wide cache of the verdict, filled once by PrepareDataFolder.
FolderTrust g_dataFolderTrust = FolderTrust::Trusted;
bool g_dataFolderJudged = false;

void ReportRefusedDataFolder(FolderTrust trust) {
  // Not into the log: the log lives in the very folder that is refused.
  char line[256];
  std::snprintf(line, sizeof line, "[Quelto Player] data folder %s, nothing is written through it (%s)\r\n",
                FolderTrustText(trust), kDataFolder);
  std::fputs(line, stdout);
  OutputDebugStringA(line);
}

}  // namespace

// When the folder already exists this fails with ERROR_ALREADY_EXISTS and leaves its access list
// as it was.
bool CreateProtectedFolder(const std::wstring& path) {
  LocalMemory descriptor;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          kProtectedDacl, SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.Receive()), nullptr))
    return false;
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor.Get(), FALSE};
  return CreateDirectoryW(path.c_str(), &attributes) != 0;
}

FolderTrust SecureFolder(const std::wstring& path) {
  const std::string programSid = ProgramAccountSid();
  const UniqueHandle entry = OpenForJudging(path, FILE_FLAG_OPEN_REPARSE_POINT);
  // A folder that cannot be opened counts as ForeignOwner.
  if (!entry) return FolderTrust::ForeignOwner;
  FolderTrust trust = JudgeHeld(entry.Get(), programSid);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool link =
      GetFileInformationByHandle(entry.Get(), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // The target is judged only when the link itself is trusted; a target that cannot be opened
  // counts as ForeignOwner.
  if (trust == FolderTrust::Trusted && link) {
    // An administrator's junction to another drive: what it leads to must be trusted as well.
    const UniqueHandle target = OpenForJudging(path, 0);
    trust = target ? JudgeHeld(target.Get(), programSid) : FolderTrust::ForeignOwner;
  }
  return trust;
}

FolderTrust PrepareDataFolder(const char* const* subFolders, std::size_t count) {
  // Only the first call decides; later calls return the cached verdict whatever subfolders they
  // pass.
  if (g_dataFolderJudged) return g_dataFolderTrust;
  const std::wstring dataFolder = kDataFolderW;
  // The result is not checked: SecureFolder judges the folder whether it was just made or already
  // there.
  CreateProtectedFolder(dataFolder);
  g_dataFolderTrust = SecureFolder(dataFolder);
  g_dataFolderJudged = true;
  if (g_dataFolderTrust != FolderTrust::Trusted) {
    ReportRefusedDataFolder(g_dataFolderTrust);
    return g_dataFolderTrust;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::wstring sub = dataFolder + L"\\" + FromActiveCodePage(subFolders[i]);
    // A newly created subfolder already carries the protected list, and a creation failing for
    // another reason is passed over; only an existing subfolder is judged.
    if (CreateProtectedFolder(sub) || GetLastError() != ERROR_ALREADY_EXISTS) continue;
    // Made before the data folder was closed to users: "runtime" and "lib" may hold code.
    const FolderTrust subTrust = SecureFolder(sub);
    if (subTrust == FolderTrust::Trusted) continue;
    // The first refused subfolder becomes the overall verdict and ends the loop, so later
    // subfolders are not created.
    g_dataFolderTrust = subTrust;
    ReportRefusedDataFolder(subTrust);
    break;
  }
  return g_dataFolderTrust;
}

FolderTrust DataFolderTrust() {
  // Unless an earlier call prepared the folder, only the Logs subfolder is created.
  static constexpr const char* kLogsOnly[] = {"Logs"};
  return PrepareDataFolder(kLogsOnly, 1);
}

}  // namespace qo
