/*
 * Finds the process that owns the other end of a connected IPv4 socket by matching its two
 * addresses against the system's TCP connection table, searching the IPv4 table first and then the
 * IPv6 table for mapped addresses. It also reads a tool-help process table with parents and
 * creation times. Creation times come from GetProcessTimes and are 0 when unknown, and
 * IdentifyProcess pairs a held process's id with its creation time.
 */
#include "peer_process.h"

#include <iphlpapi.h>
#include <tlhelp32.h>

#include <cstring>

#include "common/base/win_handle.h"

namespace qol {
namespace {

unsigned long long FileTimeNumber(const FILETIME& time) {
  // Joins the two 32-bit halves into one number, so two creation times compare as plain integers.
  return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

unsigned long long CreationTimeOf(HANDLE process) {
  FILETIME creation{}, exit{}, kernel{}, user{};
  if (!::GetProcessTimes(process, &creation, &exit, &kernel, &user)) return 0;
  return FileTimeNumber(creation);
}

// The system's table of connections with owning processes, for one address family; the buffer
// grows while the table does.
DWORD ReadConnectionTable(ULONG family, std::vector<unsigned char>& buffer) {
  // GetExtendedTcpTable writes the size it needs back into size; the extra 4 KiB covers rows added
  // before the next call, so a need of 20000 bytes becomes 24096. After four short reads, the
  // error is returned.
  DWORD size = 16 * 1024;
  for (int tries = 0; tries < 4; ++tries) {
    buffer.resize(size);
    const DWORD result = ::GetExtendedTcpTable(buffer.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
    if (result != ERROR_INSUFFICIENT_BUFFER) return result;
    size += 4 * 1024;
  }
  return ERROR_INSUFFICIENT_BUFFER;
}

// The table keeps ports in network order in the low 16 bits, as sockaddr_in does.
bool SameEnd(DWORD address, DWORD port, const sockaddr_in& end) {
  return address == end.sin_addr.s_addr && static_cast<u_short>(port) == end.sin_port;
}

// A dual-stack listener keeps our IPv4 connection in the IPv6 table, as ::ffff:a.b.c.d.
bool SameMappedEnd(const UCHAR (&address)[16], DWORD port, const sockaddr_in& end) {
  static constexpr UCHAR kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  return std::memcmp(address, kMappedPrefix, sizeof kMappedPrefix) == 0 &&
         std::memcmp(address + 12, &end.sin_addr.s_addr, 4) == 0 && static_cast<u_short>(port) == end.sin_port;
}

// The listener's side of our connection: its local end is our peer, its remote end is us.
DWORD FindOwner(const sockaddr_in& ours, const sockaddr_in& theirs, DWORD& owner) {
  std::vector<unsigned char> buffer;
  DWORD result = ReadConnectionTable(AF_INET, buffer);
  if (result != NO_ERROR) return result;
  const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_TCPROW_OWNER_PID& row = table->table[i];
    // Matching local to theirs and remote to ours picks the peer's row, not our own row for the
    // same connection.
    if (SameEnd(row.dwLocalAddr, row.dwLocalPort, theirs) && SameEnd(row.dwRemoteAddr, row.dwRemotePort, ours)) {
      owner = row.dwOwningPid;
      return NO_ERROR;
    }
  }
  result = ReadConnectionTable(AF_INET6, buffer);
  // A failed IPv6 read is reported as not found, since the IPv4 search has already come up empty.
  if (result != NO_ERROR) return ERROR_NOT_FOUND;
  const auto* table6 = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(buffer.data());
  for (DWORD i = 0; i < table6->dwNumEntries; ++i) {
    const MIB_TCP6ROW_OWNER_PID& row = table6->table[i];
    if (SameMappedEnd(row.ucLocalAddr, row.dwLocalPort, theirs) &&
        SameMappedEnd(row.ucRemoteAddr, row.dwRemotePort, ours)) {
      owner = row.dwOwningPid;
      return NO_ERROR;
    }
  }
  return ERROR_NOT_FOUND;
}

}  // namespace

PeerProcess FindPeerProcess(SOCKET connected) {
  sockaddr_in ours{}, theirs{};
  int length = sizeof ours;
  // Both ends are read as sockaddr_in, so only an IPv4 socket fits; on a failure the Winsock error
  // is returned.
  if (::getsockname(connected, reinterpret_cast<sockaddr*>(&ours), &length) != 0) {
    return {false, 0, static_cast<DWORD>(::WSAGetLastError())};
  }
  length = sizeof theirs;
  if (::getpeername(connected, reinterpret_cast<sockaddr*>(&theirs), &length) != 0) {
    return {false, 0, static_cast<DWORD>(::WSAGetLastError())};
  }
  DWORD owner = 0;
  const DWORD result = FindOwner(ours, theirs, owner);
  if (result != NO_ERROR) return {false, 0, result};
  return {true, owner, 0};
}

std::vector<ProcessRow> ReadProcessTable() {
  std::vector<ProcessRow> rows;
  const qo::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  // A failed snapshot gives an empty table.
  if (!snapshot) return rows;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry)) {
    ProcessRow row;
    row.id = entry.th32ProcessID;
    row.parentId = entry.th32ParentProcessID;
    // A process that cannot be opened keeps creation time 0 but still gets its row.
    const qo::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    if (process) row.creationTime = CreationTimeOf(process.Get());
    rows.push_back(row);
  }
  return rows;
}

std::optional<StartedProcess> IdentifyProcess(HANDLE process) {
  const DWORD id = ::GetProcessId(process);
  const unsigned long long created = CreationTimeOf(process);
  // Zero in either value means the handle gave no usable identity, so nothing is returned.
  if (id == 0 || created == 0) return std::nullopt;
  return StartedProcess{id, created};
}

}  // namespace qol
