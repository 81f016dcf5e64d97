#!/usr/bin/env bash
# Per-file cost of Patchrun.exe's apply at 500 and 2,000 files in one folder, and of a bare
# MoveFile loop, in one run under Wine. After `make build`:
#
#   bench/updater/run_bench.sh [BUILD_ROOT] [--rounds N]
#
# It uses the private Wine prefix of the build tree and its fixed paths (C:\Windows\Temp, the
# product folders): do not run it while tests run in the same build tree. Wine is stopped again
# at the end.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
[ $# -gt 0 ] && shift
cmake --build "$build/win" --target updater_bench -j 2 >/dev/null
status=0
"$build/win/qo-wine" "$build/bin/updater_bench.exe" "$@" || status=$?
"$build/win/qo-wine" --stop >/dev/null
exit $status
