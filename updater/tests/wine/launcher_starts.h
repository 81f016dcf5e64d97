// The user's start of the installed launcher, with everything it sets off: the player it starts,
// or the updater it hands an unfinished update to, and the launcher that updater starts again.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qoutest::sequence {

// The launcher, the test player beside it and its scenario, in the installed program folder.
bool InstallLauncherAndPlayer();

// The updater build installed for a start: the program, or its test build that ends itself at a
// chosen file-system step (none: it runs to its end, without the program's pauses).
struct UpdaterChoice {
  bool stepped = false;
  int stopAtStep = 0;  // with `stepped`; 0: never
};

struct StartResult {
  bool updaterRan = false;      // the updater wrote to its log
  bool playerStarted = false;   // a player started, by this launcher or the one the updater started
  bool relaunched = false;      // the updater started the launcher after its run
  std::string lastUpdaterLine;  // where the updater's log of this start ends, for the trace
  // The launcher's lines about an unfinished update, for the trace.
  std::vector<std::string> resumeLines;
  std::string problem;  // a program that did not end in time: the seed cannot go on
};

// Starts the installed launcher and waits until it, the updater it handed over to and the
// launcher started after that have all ended.
StartResult StartInstalledLauncher(const UpdaterChoice& updater);

}  // namespace qoutest::sequence
