#!/bin/sh
# Runs a command in a network namespace of its own, loopback up. The player listens on the fixed
# 127.0.0.1:8124, so two build trees' Wine tests (or a test run beside the demo) on one machine
# would otherwise reach each other's players. Where no namespace may be made, the command runs
# as it is and shares the machine's loopback.
set -u
[ "${QO_OWN_NETWORK:-}" = 1 ] && exec "$@"
if unshare -n true 2>/dev/null; then
  how=-n
elif unshare -rn true 2>/dev/null; then
  how=-rn
else
  echo "own-network: no network namespace here; tests share this machine's 127.0.0.1:8124" >&2
  exec "$@"
fi
exec unshare "$how" -- env QO_OWN_NETWORK=1 "${PYTHON:-python3}" -c '
import fcntl, os, socket, struct, sys
# SIOCGIFFLAGS / SIOCSIFFLAGS on "lo": a new namespace starts with loopback down.
with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
    request = struct.pack("16sH22x", b"lo", 0)
    flags = struct.unpack("16sH22x", fcntl.ioctl(s, 0x8913, request))[1]
    fcntl.ioctl(s, 0x8914, struct.pack("16sH22x", b"lo", flags | 1))
os.execvp(sys.argv[1], sys.argv[1:])
' "$@"
