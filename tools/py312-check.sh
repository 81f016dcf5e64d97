#!/usr/bin/env bash
# The player runs Python 3.12, the host tree may build for another Python: build the player's
# extension modules against 3.12 in their own tree and load them there.
# Usage: tools/py312-check.sh BUILD_DIR. Exit 77 (skipped) when this machine has no Python 3.12.
set -eu
build=${1:?usage: $0 BUILD_DIR}
python=${QO_PY312:-/root/.pyenv/versions/3.12.1/bin/python3}
cmake=${CMAKE:-cmake}
source_dir=$(cd "$(dirname "$0")/.." && pwd)

if [ ! -x "$python" ]; then
    echo "py312-check: SKIPPED: no Python 3.12 at $python (set QO_PY312 to another one)"
    exit 77
fi

"$cmake" -S "$source_dir" -B "$build" -DQO_OUT="$build" -DCMAKE_BUILD_TYPE=Release \
    -DPython3_EXECUTABLE="$python" -DQO_PY312_CHECK=OFF -DQO_MODULES_ONLY=ON
# Only the modules: the folders' native tests are the host tree's business.
"$cmake" --build "$build" -j "$(nproc)" --target scorelock scoreopen trackkey upkit
echo "py312-check: built $(cd "$build/python" && ls -- *.so | tr '\n' ' ')"

# This Python has no extra packages, so a stand-in encrypt module lets the score modules load.
stand_in=$(mktemp -d)
trap 'rm -rf "$stand_in"' EXIT
cat >"$stand_in/encrypt.py" <<'PY'
class AESCipher:
    def __init__(self, key):
        self.key = key
    def encrypt(self, text):
        return text.encode("utf-8")[::-1]
    def decrypt(self, data):
        return data[::-1]
PY

PYTHONPATH="$build/python:$stand_in" PYTHONDONTWRITEBYTECODE=1 "$python" - <<'PY'
import sys
assert sys.version_info[:2] == (3, 12), sys.version
import trackkey
key = trackkey.trackkey()
assert isinstance(key, bytes) and len(key) == 32, key
assert key == bytes(a ^ b for a, b in zip(trackkey._PART_A, trackkey._PART_B))
import scorelock, scoreopen
record = {"a": [1, "점수"]}
assert scoreopen.Scoring(scorelock.Scoring(record).enc()).get() == record
print("py312-check: trackkey, scorelock and scoreopen load and work under Python", sys.version.split()[0])
PY
