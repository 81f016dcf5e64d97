#!/usr/bin/env bash
# make demo: the whole update cycle in a sandbox below the build folder, with a
# report at the end. `make demo` has built everything (and installed what was
# missing) before this runs; BUILD comes from make's command line, if given.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$repo/build}
python=${PYTHON:-python3}
for f in bin/qolauncher.exe bin/Patchrun.exe bin/MivoPlayer.exe bin/msgbox_helper.exe bin/qo_sleeper.exe; do
  [ -f "$build/$f" ] || { echo "run-demo: $build/$f is missing: run 'make build' first" >&2; exit 1; }
done
# The demo's server is reached through the address override file: the test build of upkit.
ls "$build"/python-test/upkit*.so >/dev/null 2>&1 || { echo "run-demo: upkit is not built in $build/python-test" >&2; exit 1; }
# In a network namespace of its own: the player's fixed port may be in use by a test run.
exec "$repo/tools/own-network.sh" "$python" "$repo/demo/demo.py" --out "$build" "$@"
