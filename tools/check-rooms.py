#!/usr/bin/env python3
"""Fails when a file of common/ includes a room that comes after its own.

The rooms of common/, lowest first; a room may include itself and the rooms before it
(common/README.md says why each sits where it does). Every source file of common/ outside
tests/ must sit in one of them.
"""
import pathlib
import re
import sys

ROOMS = ["base", "text", "paths", "files", "log", "staging", "process", "window"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"common/([^/"]+)/[^"]+"', re.MULTILINE)


def faults(common: pathlib.Path):
    for source in sorted(common.rglob("*")):
        if source.suffix not in (".h", ".cpp") or source.relative_to(common).parts[0] == "tests":
            continue
        where = source.relative_to(common).parts
        if len(where) != 2 or where[0] not in ROOMS:
            yield f"{source}: not in a room of common/ ({', '.join(ROOMS)})"
            continue
        own = ROOMS.index(where[0])
        for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            room = match.group(1)
            if room not in ROOMS:
                yield f"{source}:{number}: includes common/{room}/, which is no room"
            elif ROOMS.index(room) > own:
                yield f"{source}:{number}: {where[0]}/ may not include {room}/, which comes after it"


def main() -> int:
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    found = list(faults(root / "common"))
    for fault in found:
        print(fault, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
