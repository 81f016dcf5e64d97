#!/usr/bin/env python3
"""Points a PE32+ program's load-config directory at its ".qolcfg" section.

GNU ld 2.40 for x86_64 leaves the directory empty even when a program defines
_load_config_used (common/process/dll_search.cpp), so the loader would never see the
DependentLoadFlags there. Run after every link of the programs that define it;
a second run changes nothing.

    pe_load_config.py PROGRAM.exe
"""
import struct
import sys

SECTION = b".qolcfg"
LOAD_CONFIG_ENTRY = 10


def fail(path, text):
    sys.stderr.write(f"pe_load_config: {path}: {text}\n")
    return 1


def patch(path):
    with open(path, "rb") as f:
        image = bytearray(f.read())
    if image[:2] != b"MZ":
        return fail(path, "not a PE program")
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        return fail(path, "not a PE program")
    sections, = struct.unpack_from("<H", image, pe + 6)
    optional_size, = struct.unpack_from("<H", image, pe + 20)
    optional = pe + 24
    if struct.unpack_from("<H", image, optional)[0] != 0x20B:
        return fail(path, "not a 64-bit program")
    if struct.unpack_from("<I", image, optional + 108)[0] <= LOAD_CONFIG_ENTRY:
        return fail(path, "no room for the load-config directory")
    entry = optional + 112 + 8 * LOAD_CONFIG_ENTRY
    for index in range(sections):
        header = optional + optional_size + 40 * index
        if image[header:header + 8].rstrip(b"\0") != SECTION:
            continue
        virtual_size, address, _, raw = struct.unpack_from("<IIII", image, header + 8)
        size, = struct.unpack_from("<I", image, raw)
        if size == 0 or size > virtual_size:
            return fail(path, f"section {SECTION.decode()} holds no load configuration")
        current = struct.unpack_from("<II", image, entry)
        if current == (address, size):
            return 0
        if current != (0, 0):
            return fail(path, "the load-config directory is set already")
        struct.pack_into("<II", image, entry, address, size)
        with open(path, "r+b") as f:
            f.write(image)
        return 0
    return fail(path, f"no section {SECTION.decode()}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(patch(sys.argv[1]))
