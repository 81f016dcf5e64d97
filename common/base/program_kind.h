// Which program a piece of shared code acts for. The launcher and the updater link the same
// library; where their behaviour differs (log file prefix, log lines, privilege step, pause)
// the library functions take a qo::Program, and the short program-facing names in log.h,
// installed_version.h and process_control.h pick it from a compile definition on the program's
// targets:
//   target_compile_definitions(qolauncher PRIVATE QO_PROGRAM_LAUNCHER)
//   target_compile_definitions(Patchrun   PRIVATE QO_PROGRAM_UPDATER)
// Every target whose sources call those short names needs the definition (a program's own
// static libraries too). Without it the short names are simply not declared.
#pragma once

namespace qo {

enum class Program { Launcher, Updater };

}  // namespace qo

#if defined(QO_PROGRAM_LAUNCHER) && defined(QO_PROGRAM_UPDATER)
#error "Define only one of QO_PROGRAM_LAUNCHER and QO_PROGRAM_UPDATER"
#endif

#if defined(QO_PROGRAM_LAUNCHER)
#define QO_HAS_PROGRAM 1
namespace qo {
inline constexpr Program kThisProgram = Program::Launcher;
}
#elif defined(QO_PROGRAM_UPDATER)
#define QO_HAS_PROGRAM 1
namespace qo {
inline constexpr Program kThisProgram = Program::Updater;
}
#endif
