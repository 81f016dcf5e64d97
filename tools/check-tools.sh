#!/usr/bin/env bash
# Checks every tool the build, the tests and the demo call, once, before any of
# them runs: a miss prints one line naming the tool and the Debian package that
# brings it, and stops make at once instead of failing later in CMake or a test.
# PYTHON selects the interpreter whose modules are checked (default python3).
set -u
repo=$(cd "${0%/*}/.." && pwd)
python=${PYTHON:-python3}
missing=0

miss() { echo "missing: $1 (Debian package $2)" >&2; missing=1; }

# Commands on PATH: "command package".
commands=(
  "cmake cmake" "make make" "g++ g++"
  "x86_64-w64-mingw32-gcc-posix gcc-mingw-w64-x86-64-posix"
  "x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix"
  "x86_64-w64-mingw32-windres binutils-mingw-w64-x86-64"
  "wine wine" "wineserver wine" "wineboot wine"
  "Xvfb xvfb" "xdotool xdotool" "xdpyinfo x11-utils"
  "convert imagemagick" "import imagemagick" "clang-format clang-format"
  "flock util-linux" "timeout coreutils"
  "osslsigncode osslsigncode" "openssl openssl"
)
for entry in "${commands[@]}"; do
  command -v "${entry% *}" >/dev/null 2>&1 || miss "${entry% *}" "${entry#* }"
done

# Files that no command names: "path package".
files=(
  "/usr/lib/wine/wine64 wine64"
  "/usr/src/googletest/CMakeLists.txt googletest"
  "/usr/include/gtest/gtest.h libgtest-dev"
  "/usr/include/pybind11/pybind11.h pybind11-dev"
  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf fonts-dejavu-core"
)
for entry in "${files[@]}"; do
  [ -e "${entry% *}" ] || miss "${entry% *}" "${entry#* }"
done

# Python modules as the chosen interpreter sees them in the tests (psutil comes
# from Debian's packages through the player's start-up hook).
if ! command -v "$python" >/dev/null 2>&1; then
  miss "$python" python3
else
  for entry in "requests python3-requests" "cryptography python3-cryptography" \
               "psutil python3-psutil"; do
    PYTHONPATH="$repo/playerside/hoststubs${PYTHONPATH:+:$PYTHONPATH}" \
      "$python" -c "import ${entry% *}" >/dev/null 2>&1 \
      || miss "Python module ${entry% *} for $python" "${entry#* }"
  done
  "$python" -c 'import sysconfig, os, sys; sys.exit(not os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h")))' \
    >/dev/null 2>&1 || miss "Python.h for $python" python3-dev
fi

exit $missing
