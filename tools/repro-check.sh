#!/usr/bin/env bash
# Builds the Windows programs of one commit twice, from clones in two folders of
# different names and depths, and compares the bytes without their signatures
# (each build tree makes its own test certificate, and a signature holds its
# signing time). Any difference means the build place or the build time leaks
# into the programs.
#   tools/repro-check.sh [COMMIT]     (default HEAD; uncommitted changes are not seen)
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$repo" rev-parse "${1:-HEAD}")
work=$(mktemp -d "${TMPDIR:-/tmp}/qo-repro.XXXXXX")
trap 'rm -rf "$work"' EXIT
programs=(qolauncher.exe Patchrun.exe)

build_at() {
  local src=$1
  git clone -q "$repo" "$src"
  git -C "$src" checkout -q "$commit"
  cmake -S "$src" -B "$src/build/win" -DQO_OUT="$src/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64.cmake" >/dev/null
  cmake --build "$src/build/win" -j "$(nproc)" --target qolauncher Patchrun >/dev/null
}

build_at "$work/a"
build_at "$work/second/place-with-a-longer-name"
status=0
for program in "${programs[@]}"; do
  first=$work/$program.a
  second=$work/$program.second
  osslsigncode remove-signature -in "$work/a/build/bin/$program" -out "$first" >/dev/null
  osslsigncode remove-signature -in "$work/second/place-with-a-longer-name/build/bin/$program" -out "$second" >/dev/null
  if cmp -s "$first" "$second"; then
    echo "same:    $program $(sha256sum < "$first" | cut -c1-16)"
  else
    echo "differ:  $program ($(cmp "$first" "$second" | head -n1))"
    status=1
  fi
done
exit $status
