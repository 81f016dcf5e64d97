/*
 * Walks every process in a tool-help snapshot. The first entry is read by probing the declared
 * entry size upward until the system accepts one, then each entry's process is opened with the
 * caller's rights. Processes that open go to the visitor with their image path. Refused ones go to
 * the refused visitor, when one is given, with the open's error and a path read through a
 * query-only handle. A visitor returning false stops the walk.
 */
#include "common/process/process_walk.h"

#include <tlhelp32.h>

#include "common/base/win_handle.h"

namespace qo {
namespace {

constexpr DWORD kFirstDeclaredEntrySize = 300;
constexpr DWORD kLastDeclaredEntrySize = 2047;
constexpr DWORD kImagePathChars = 512;

// Room for every declared size that is probed.
union ProcessEntryStorage {
  PROCESSENTRY32W entry;
  // The byte array sizes the union for the largest probed size, so any declared size the system
  // accepts fits the storage.
  unsigned char bytes[kLastDeclaredEntrySize + 1];
};

// The system accepts only the size of its own entry structure: probe the declared size upwards.
bool ReadFirstEntry(HANDLE snapshot, PROCESSENTRY32W& entry, DWORD& error) {
  for (DWORD size = kFirstDeclaredEntrySize; size <= kLastDeclaredEntrySize; ++size) {
    entry.dwSize = size;
    if (Process32FirstW(snapshot, &entry)) return true;
    // Only the last failed probe's code survives; that is what EnumerationFailed reports.
    error = GetLastError();
  }
  return false;
}

bool ReadImagePath(HANDLE process, wchar_t (&path)[kImagePathChars]) {
  DWORD length = kImagePathChars;
  return QueryFullProcessImageNameW(process, 0, path, &length) != FALSE;
}

void ReportRefused(DWORD processId, const RefusedProcessVisitor& refused) {
  // Read first, since the query-only OpenProcess below would overwrite the refusal's error.
  const DWORD openError = GetLastError();
  const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  wchar_t path[kImagePathChars] = {};
  const bool havePath = process && ReadImagePath(process.Get(), path);
  refused(processId, openError, havePath ? path : nullptr);
}

}  // namespace

ProcessWalkStatus WalkProcesses(DWORD access, const ProcessVisitor& visit, const RefusedProcessVisitor& refused) {
  const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return {ProcessWalkResult::SnapshotFailed, GetLastError()};

  ProcessEntryStorage storage{};
  PROCESSENTRY32W& entry = storage.entry;
  DWORD error = 0;
  if (!ReadFirstEntry(snapshot.Get(), entry, error)) return {ProcessWalkResult::EnumerationFailed, error};

  do {
    const UniqueHandle process(OpenProcess(access, FALSE, entry.th32ProcessID));
    if (!process) {
      if (refused) ReportRefused(entry.th32ProcessID, refused);
      // In a do-while, continue jumps to the condition, so the walk moves on to the next entry.
      continue;
    }
    wchar_t path[kImagePathChars] = {};
    const bool havePath = ReadImagePath(process.Get(), path);
    if (!visit(process.Get(), entry.th32ProcessID, havePath ? path : nullptr)) {
      return {ProcessWalkResult::Stopped, 0};
    }
  } while (Process32NextW(snapshot.Get(), &entry));
  // Completed with code 0, also when Process32NextW fails mid-walk.
  return {};
}

}  // namespace qo
