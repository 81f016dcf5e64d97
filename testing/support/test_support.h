// Test support for Windows tests run under Wine (link qo_testsupport).
// Everything is in namespace qotest; no GoogleTest in the interface.
//
//   fixed_state.h   fixed paths and registry keys, reset before MACHINE tests
//   files.h         whole files, folder trees, scratch folders
//   processes.h     start a program from a chosen path, wait, exit code, kill;
//                   the qo_sleeper stand-in process
//   logs.h          today's log file of "Launcher", "Launcher2", "Updater"
//   registry.h      registry string values
//   window_find.h   top-level windows of other processes
//   capture.h       window screenshots as pixels, saved as BMP/PNG
//   unix_link.h     links made on the Unix side, as a stranger's junctions
//   wait.h          waits for an event with limits for a busy machine (WaitUntil, WaitLimit)
//   common/base/win_handle.h  the owners of handles and registry keys (also as qotest::UniqueHandle)
#pragma once

#include "capture.h"
#include "common/base/win_handle.h"
#include "files.h"
#include "fixed_state.h"
#include "logs.h"
#include "processes.h"
#include "registry.h"
#include "trusted_root.h"
#include "unix_link.h"
#include "wait.h"
#include "window_find.h"

namespace qotest {
using qo::UniqueHandle;
}  // namespace qotest
