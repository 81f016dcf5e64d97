// The walk over all processes that the player checks share: a tool-help snapshot, the first
// entry probed with a declared size from 300 up to 2047, then each process opened with the
// given rights and its full image path read.
#pragma once

#include <windows.h>

#include <functional>

namespace qo {

enum class ProcessWalkResult { Completed, Stopped, SnapshotFailed, EnumerationFailed };

struct ProcessWalkStatus {
  ProcessWalkResult result = ProcessWalkResult::Completed;
  DWORD errorCode = 0;  // GetLastError() of the failed snapshot or first-entry call
};

// Called for each process that opened with `access`: its handle (valid for the call only) and
// its full image path, or nullptr when the path could not be read (at most 512 characters).
// Return false to stop the walk.
using ProcessVisitor = std::function<bool(HANDLE process, DWORD processId, const wchar_t* imagePath)>;

// Called for each process that did not open with `access`: the open's error and its image path
// read through a handle that may only query, or nullptr when that failed too.
using RefusedProcessVisitor = std::function<void(DWORD processId, DWORD openError, const wchar_t* imagePath)>;

ProcessWalkStatus WalkProcesses(DWORD access, const ProcessVisitor& visit, const RefusedProcessVisitor& refused = {});

}  // namespace qo
