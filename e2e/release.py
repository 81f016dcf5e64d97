"""What the end-to-end cycle installs and publishes: the product at 1.0.0.0 and
two versions, the second one carrying a new updater and a new player."""

import os
import subprocess
import tempfile

BASE_VERSION = "1.0.0.0"
FIRST, SECOND = "1.0.0.1", "1.0.0.2"

PROGRAM = "Program Files/Quelto Player/"
DATA = "ProgramData/Quelto Player/"

# Installed with 1.0.0.0, beside the three programs.
INSTALLED_PROGRAM_FILES = {
    "legacy.dll": b"legacy module of 1.0.0.0\n",
    "bin/engine.dll": b"engine 1.0.0.0\n",
}
INSTALLED_DATA_FILES = {
    "music/old_song.qosnd": b"old song of 1.0.0.0\n",
    "lib/catalog.json": b'{"catalog": "1.0.0.0"}\n',
}

# One retired file per version: the first names it with backslashes, the
# second with forward slashes.
RETIRED_BY = {
    FIRST: r"C:\Program Files (x86)\Quelto Player\legacy.dll",
    SECOND: "C:/ProgramData/Quelto Player/music/old_song.qosnd",
}
RETIRED_FILES = (r"C:\Program Files (x86)\Quelto Player\legacy.dll",
                 r"C:\ProgramData\Quelto Player\music\old_song.qosnd")


def build_tag(version):
    """Bytes appended to a program of a release, so its copy can be told from the built one
    (Windows loads a program with trailing bytes unchanged)."""
    return b"\0QO-E2E-RELEASE " + version.encode() + b"\0"


def _signing_tool(*args):
    subprocess.run(["osslsigncode", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def signed_release_program(bin_dir, name, version):
    """The built program with the release's tag, signed again by the test publisher that signed
    the build (the launcher and the updater take programs of their own signer only, and bytes
    added after a signature break it)."""
    signing = os.environ.get("QO_SIGNING_DIR") or os.path.join(bin_dir, os.pardir, "win", "signing")
    with tempfile.TemporaryDirectory() as tmp:
        unsigned, signed = os.path.join(tmp, "unsigned.exe"), os.path.join(tmp, "signed.exe")
        _signing_tool("remove-signature", "-in", os.path.join(bin_dir, name), "-out", unsigned)
        with open(unsigned, "ab") as f:
            f.write(build_tag(version))
        _signing_tool("sign", "-certs", os.path.join(signing, "test_publisher.crt.pem"),
                      "-key", os.path.join(signing, "test_publisher.key.pem"), "-h", "sha256",
                      "-n", "Quelto Player", "-in", unsigned, "-out", signed)
        with open(signed, "rb") as f:
            return f.read()


def carries_tag(data, version):
    """Whether a program is the release's: its image, without the signature, ends with the tag."""
    with tempfile.TemporaryDirectory() as tmp:
        signed, unsigned = os.path.join(tmp, "signed.exe"), os.path.join(tmp, "unsigned.exe")
        with open(signed, "wb") as f:
            f.write(data)
        try:
            _signing_tool("remove-signature", "-in", signed, "-out", unsigned)
        except subprocess.CalledProcessError:
            return data.endswith(build_tag(version))
        with open(unsigned, "rb") as f:
            return f.read().endswith(build_tag(version))


def published_versions(bin_dir, extra_data_files=0):
    """[(version, files below the version folder, deletion entries)] in publishing order.

    extra_data_files: more small data files in the first version (the demo uses some,
    so that the updater's window stays up long enough to be seen)."""
    def program(name):
        return signed_release_program(bin_dir, name, SECOND)

    first = {
        PROGRAM + "bin/engine.dll": b"engine 1.0.0.1\n",
        PROGRAM + "skins/default/skin.dat": b"skin of 1.0.0.1\n",
        DATA + "music/song1.qosnd": b"song 1 of 1.0.0.1\n",
        DATA + "lib/catalog.json": b'{"catalog": "1.0.0.1"}\n',
    }
    for i in range(extra_data_files):
        first[DATA + f"album/cover{i:03d}.dat"] = f"cover {i} of 1.0.0.1\n".encode()
    second = {
        PROGRAM + "Patchrun.exe": program("Patchrun.exe"),
        PROGRAM + "MivoPlayer.exe": program("MivoPlayer.exe"),
        PROGRAM + "bin/engine.dll": b"engine 1.0.0.2\n",
        DATA + "lib/catalog.json": b'{"catalog": "1.0.0.2"}\n',
    }
    return [(FIRST, first, [RETIRED_BY[FIRST]]), (SECOND, second, [RETIRED_BY[SECOND]])]


def expected_installed(versions):
    """{C: path: bytes} of every published file after all versions were applied in order."""
    result = {}
    for _, files, _ in versions:
        for rel, data in files.items():
            if rel.startswith(PROGRAM):
                path = r"C:\Program Files (x86)\Quelto Player" + "\\" + rel[len(PROGRAM):]
            else:
                path = r"C:\ProgramData\Quelto Player" + "\\" + rel[len(DATA):]
            result[path.replace("/", "\\")] = data
    return result
