/*
 * Reads the owner and DACL of a file or folder through a handle into FolderSecurity, with every
 * SID as text. It also writes a fixed protected DACL back, setting Administrators as the owner
 * when asked. ProgramAccountSid reads the process token's user SID once and keeps it. LocalMemory
 * releases with LocalFree the memory the system calls hand back.
 */
#include "common/files/security_info.h"

#include <aclapi.h>
#include <sddl.h>

#include <cstdint>
#include <vector>

#include "common/base/win_handle.h"

namespace qo {

namespace {

// SYSTEM and Administrators full control, Users read and execute; protected from inheritance.
constexpr wchar_t kProtectedDacl[] = L"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// Owns one block to be released with LocalFree. Receive hands out the pointer's address so that a
// call can fill it. The class cannot be copied, so each block is freed once.
class LocalMemory {
 public:
  explicit LocalMemory(void* memory = nullptr) : m_memory(memory) {}
  ~LocalMemory() {
    if (m_memory != nullptr) LocalFree(m_memory);
  }
  LocalMemory(const LocalMemory&) = delete;
  LocalMemory& operator=(const LocalMemory&) = delete;
  void* Get() const { return m_memory; }
  void** Receive() { return &m_memory; }

 private:
  void* m_memory;
};

std::string SidText(PSID sid) {
  LPSTR text = nullptr;
  if (sid == nullptr || !ConvertSidToStringSidA(sid, &text)) return {};
  // The text is copied into the returned string before `owned` frees it at the end of the scope.
  const LocalMemory owned(text);
  return text;
}

std::string ReadProgramAccountSid() {
  HANDLE rawToken = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return {};
  const UniqueHandle token(rawToken);
  DWORD size = 0;
  // This first call, made without a buffer, only learns the size. If size stays 0, the check below
  // returns "".
  GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  // Held in 8-byte units: TOKEN_USER holds pointers.
  std::vector<std::uint64_t> buffer((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
  // The size is rounded up to whole units: 44 bytes gives 6 units, which is 48 bytes.
  if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
  return SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

AccessEntry EntryOf(const ACE_HEADER* header) {
  // Allowed and denied entries share their layout up to the SID.
  const auto* allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
  AccessEntry entry;
  // Anything that is not an allowed entry is recorded as denied; ReadSecurity passes in only
  // allowed and denied entries.
  entry.allow = header->AceType == ACCESS_ALLOWED_ACE_TYPE;
  entry.mask = allowed->Mask;
  entry.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
  // The SID begins at SidStart inside the entry itself.
  entry.sid = SidText(const_cast<DWORD*>(&allowed->SidStart));
  return entry;
}

// Builds the protected DACL fresh for each call, and PROTECTED_DACL_SECURITY_INFORMATION drops
// entries inherited from the parent. `what` adds OWNER_SECURITY_INFORMATION when `owner` is to be
// set in the same call.
bool SetSecurity(HANDLE handle, SECURITY_INFORMATION what, PSID owner) {
  const LocalMemory descriptor(NewProtectedDescriptor());
  if (descriptor.Get() == nullptr) return false;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor.Get(), &present, &dacl, &defaulted)) return false;
  return SetSecurityInfo(handle, SE_FILE_OBJECT, what | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                         owner, nullptr, dacl, nullptr) == ERROR_SUCCESS;
}

}  // namespace

const std::string& ProgramAccountSid() {
  // Read on the first call and kept for the life of the process; it stays "" if the token could
  // not be read.
  static const std::string sid = ReadProgramAccountSid();
  return sid;
}

std::optional<FolderSecurity> ReadSecurity(HANDLE handle) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  LocalMemory descriptor;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                      &dacl, nullptr, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.Receive())) != ERROR_SUCCESS)
    return std::nullopt;
  FolderSecurity security;
  security.ownerSid = SidText(owner);
  // A null DACL gives hasDacl false and no entries.
  security.hasDacl = dacl != nullptr;
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    // An entry that cannot be read is skipped.
    if (!GetAce(dacl, i, &ace)) continue;
    const auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE)
      security.dacl.push_back(EntryOf(header));
    // An entry the rule does not know (object or callback entries) is taken as a grant to others.
    else if (header->AceType == ACCESS_ALLOWED_OBJECT_ACE_TYPE || header->AceType == ACCESS_ALLOWED_CALLBACK_ACE_TYPE)
      security.dacl.push_back({true, 0xFFFFFFFFu, false, "unknown"});
  }
  return security;
}

PSECURITY_DESCRIPTOR NewProtectedDescriptor() {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The system allocates the descriptor, and the caller frees it with LocalFree; nullptr on
  // failure.
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kProtectedDacl, SDDL_REVISION_1, &descriptor, nullptr))
    return nullptr;
  return descriptor;
}

bool SetProtectedDacl(HANDLE handle) {
  return SetSecurity(handle, 0, nullptr);
}

bool TakeBack(HANDLE handle) {
  PSID administrators = nullptr;
  // "BA" is the SDDL alias for the builtin Administrators group, which becomes the owner in the
  // same call that sets the protected DACL.
  if (!ConvertStringSidToSidW(L"BA", &administrators)) return false;
  const LocalMemory owned(administrators);
  return SetSecurity(handle, OWNER_SECURITY_INFORMATION, administrators);
}

}  // namespace qo
