"""Builds update packages: tar archives whose files carry the "ORVO" marker.

As a library: build_package(path, version, files) writes the archive and
returns its SHA-256 (lower-case hex). As a script it builds a large package
for the benchmark:

  python3 packages.py OUT.tar --version 1.1.3.3 --files 2000 --total-mb 200
"""

import argparse
import hashlib
import io
import os
import sys
import tarfile

MARKER = b"ORVO"
_HASH_CHUNK = 1 << 20


def file_sha256(path):
    """SHA-256 of a file, read in pieces."""
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(_HASH_CHUNK), b""):
            digest.update(chunk)
    return digest.hexdigest()


def _add_bytes(archive, name, data, **attrs):
    info = tarfile.TarInfo(name)
    info.size = len(data)
    info.mode = 0o644
    for key, value in attrs.items():
        setattr(info, key, value)
    archive.addfile(info, io.BytesIO(data))


def build_package(path, version, files, marker=True, top=None, raw_members=()):
    """Writes a package and returns its SHA-256.

    files: {relative path below the version folder (forward slashes): bytes}.
    marker: put "ORVO" in front of every file's content, as packaging does.
    top: the archive's top folder (the version by default).
    raw_members: extra (TarInfo, bytes or None) written as they are, for
    archives that must break the rules (paths leading out, links, devices).
    """
    top = version if top is None else top
    with tarfile.open(path, "w") as archive:
        for rel, data in files.items():
            name = f"{top}/{rel}" if top else rel
            _add_bytes(archive, name, (MARKER + data) if marker else data)
        for info, data in raw_members:
            archive.addfile(info, io.BytesIO(data) if data is not None else None)
    return file_sha256(path)


def build_large_package(path, version, count, total_bytes):
    """A package of count files of about total_bytes, streamed to disk, for benchmarks."""
    size = max(1, total_bytes // count)
    block = os.urandom(1 << 16)
    with tarfile.open(path, "w") as archive:
        for i in range(count):
            area = "Program Files/Quelto Player" if i % 2 else "ProgramData/Quelto Player"
            name = f"{version}/{area}/data{i // 100:02d}/file{i:05d}.bin"
            payload = MARKER + (block * (size // len(block) + 1))[:size]
            _add_bytes(archive, name, payload)
    return file_sha256(path)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Build a large test package.")
    parser.add_argument("out")
    parser.add_argument("--version", default="1.1.3.3")
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--total-mb", type=int, default=200)
    args = parser.parse_args(argv)
    print(build_large_package(args.out, args.version, args.files, args.total_mb << 20))
    return 0


if __name__ == "__main__":
    sys.exit(main())
