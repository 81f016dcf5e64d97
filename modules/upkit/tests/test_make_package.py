"""tools/make-package: a release folder becomes a package that the module stages file for file,
with the release's retirements as the version's deletion list; and what the module or the
updater would drop or refuse is refused before anything is written."""

import hashlib
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from upkit_env import ServerCase, upkit  # noqa: E402
from testserver import make_package  # noqa: E402

PROGRAM = "Program Files/Quelto Player"
DATA = "ProgramData/Quelto Player"


def write_tree(root, files):
    """{relative path: bytes} below root."""
    for rel, data in files.items():
        path = os.path.join(root, *rel.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def staged_tree(root):
    """{relative path: bytes} of every file below root."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root).replace(os.sep, "/")] = f.read()
    return found


class RoundTrip(ServerCase):
    """Release folder, tool, test server, do_update: the staged version is the release."""

    PROGRAM_FILES = {
        "MivoPlayer.exe": b"MZ player",
        "Patchrun.exe": b"MZ updater",
        "bin/engine.dll": b"engine 2",
        "bin/empty.dat": b"",
        # Content that starts like the marker keeps it: the tool adds one, the module takes one.
        "skins/ORVO.dat": b"ORVO starts this file",
        "skins/Ärger/ünïcode.txt": "named outside ASCII".encode(),
    }
    DATA_FILES = {
        "lib/catalog.json": b'{"catalog": 2}',
        "music/song.qosnd": bytes(range(256)) * 64,
    }
    RETIRED = [r"C:\Program Files (x86)\Quelto Player\legacy.dll", "C:/ProgramData/Quelto Player/music/old.qosnd"]

    def setUp(self):
        super().setUp()
        self.release = tempfile.mkdtemp(prefix="qo-release-", dir=self._tmp)
        write_tree(os.path.join(self.release, "program"), self.PROGRAM_FILES)
        write_tree(os.path.join(self.release, "data"), self.DATA_FILES)

    def publish(self, version, retire):
        return self.server.publish_release(version, os.path.join(self.release, "program"),
                                           os.path.join(self.release, "data"), retire)

    def test_the_staged_version_is_the_release(self):
        entry = self.publish("2.0.0.1", self.RETIRED)
        self.assertEqual(entry["tarFilePath"], self.server.package_url("2.0.0.1.tar"))
        with open(os.path.join(self.server.root, "2.0.0.1.tar"), "rb") as f:
            self.assertEqual(entry["tarFileHash"], hashlib.sha256(f.read()).hexdigest())
        self.serve_versions([entry])
        self.assertIs(upkit.do_update(), True)

        expected = {f"{PROGRAM}/{rel}": data for rel, data in self.PROGRAM_FILES.items()}
        expected.update({f"{DATA}/{rel}": data for rel, data in self.DATA_FILES.items()})
        self.assertEqual(staged_tree(self.temp("2.0.0.1")), expected)
        self.assertEqual(self.read(self.temp("mz_2.0.0.1_deletes.txt")),
                         "".join(path + "\r\n" for path in self.RETIRED).encode())
        record = self.record()
        self.assertIn(f"retire 2.0.0.1 {self.RETIRED[0]}", record)
        self.assertIn(f"retire 2.0.0.1 {self.RETIRED[1]}", record)
        staged = sorted(line.split(" ", 3)[3] for line in record if line.startswith("file 2.0.0.1 "))
        self.assertEqual(staged, sorted(path.replace("/", "\\") for path in expected))
        self.assertEqual(self.read(self.temp("Patchrun.exe")), self.PROGRAM_FILES["Patchrun.exe"])

    def test_the_same_release_gives_the_same_package(self):
        first = self.publish("2.0.0.1", [])
        os.utime(os.path.join(self.release, "data", "lib", "catalog.json"), (1, 1))
        second = self.publish("2.0.0.1", [])
        self.assertEqual(first["tarFileHash"], second["tarFileHash"])

    def test_a_hundred_retirements_are_the_whole_list(self):
        retire = [f"C:/ProgramData/Quelto Player/old/file{i:03d}.dat" for i in range(100)]
        self.serve_versions([self.publish("2.0.0.1", retire)])
        self.assertIs(upkit.do_update(), True)
        self.assertEqual(self.read(self.temp("mz_2.0.0.1_deletes.txt")).decode().split("\r\n")[:-1], retire)


class Refusals(unittest.TestCase):
    """Each fault alone in an otherwise good release: exit 1, the fault named, nothing written."""

    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="qo-make-package-")
        self.addCleanup(self._tmp.cleanup)
        self.root = self._tmp.name
        self.out = os.path.join(self.root, "out")
        self.releases = 0
        self.program = self.fresh_release()

    def fresh_release(self, files=None):
        """A program folder of its own with a good file, and these files."""
        self.releases += 1
        folder = os.path.join(self.root, f"program{self.releases}")
        write_tree(folder, dict({"bin/engine.dll": b"engine"}, **(files or {})))
        return folder

    def refused(self, version="2.0.0.1", retire=()):
        with self.assertRaises(subprocess.CalledProcessError) as caught:
            make_package(version, self.out, program=self.program, retire=retire)
        self.assertEqual(caught.exception.returncode, 1)
        self.assertFalse(os.path.exists(self.out) and os.listdir(self.out), "something was written")
        return caught.exception.stderr

    def test_versions_that_are_not_four_dotted_numbers(self):
        for version in ("1.2.3", "1.2.3.4.5", "v1.2.3.4", "1.2.3.", "1..2.3", "1.2.3.4 ", "1.2.3.٤", "../1.2.3"):
            with self.subTest(version=version):
                self.assertIn("not four dotted numbers", self.refused(version))

    def test_names_windows_cannot_hold_as_they_are(self):
        for name, fault in (("bin/a:b.dll", "holds ':'"), ("bin/a\\b.dll", "holds '\\\\'"),
                            ('bin/what?.dll', "holds '?'"), ("bin/tab\t.dll", "holds '\\t'"),
                            ("bin/trailing.", "ends in a dot"), ("bin/blank ", "ends in a dot or blank"),
                            ("bin/folder./a.dll", "ends in a dot"), ("bin/NUL.txt", "device name"),
                            ("com1/a.dll", "device name"), ("bin/Lpt9", "device name")):
            with self.subTest(name=name):
                self.program = self.fresh_release({name: b"x"})
                self.assertIn(fault, self.refused())

    def test_undecodable_name(self):
        os.close(os.open(os.path.join(os.fsencode(self.program), b"bin", b"\xff.dll"), os.O_CREAT | os.O_WRONLY))
        self.assertIn("undecodable", self.refused())

    def test_two_names_that_are_one_on_windows(self):
        write_tree(self.program, {"bin/Ärger.bin": b"1", "bin/äRGER.BIN": b"2"})
        self.assertIn("one file on Windows", self.refused())

    def test_names_that_differ_on_windows_pass(self):
        # The sharp s has no one-character upper case: NTFS keeps it apart from "SS".
        write_tree(self.program, {"bin/straße.txt": b"1", "bin/STRASSE.txt": b"2"})
        entry = make_package("2.0.0.1", self.out, program=self.program)
        self.assertEqual(entry["version"], "2.0.0.1")

    def test_links_and_special_files(self):
        cases = (("file link", lambda p: os.symlink("engine.dll", p), "a link"),
                 ("folder link", lambda p: os.symlink(self.root, p), "a link"),
                 ("pipe", os.mkfifo, "not a regular file"))
        for label, make, fault in cases:
            with self.subTest(label):
                self.program = self.fresh_release()
                make(os.path.join(self.program, "bin", "odd"))
                self.assertIn(fault, self.refused())

    def test_paths_too_long_for_the_installed_or_staged_copy(self):
        # The staged copy's path is the longer: C:\Windows\Temp\2.0.0.1\Program Files\Quelto Player\
        # takes 52 characters of the 259.
        fits = "d/" + "n" * (259 - 52 - 2)
        fitting = self.fresh_release({fits: b"x"})
        fitted = os.path.join(self.root, "fitted")
        self.assertEqual(make_package("2.0.0.1", fitted, program=fitting)["version"], "2.0.0.1")
        self.program = self.fresh_release({fits + "n": b"x"})
        self.assertIn("path too long", self.refused())

    def test_retirements_the_updater_would_not_carry_out(self):
        cases = ((r"C:\Quelto Player\old.dll", "neither"),
                 (r"C:\programdata\Quelto Player\old.dll", "neither"),
                 (r"C:\ProgramData\Quelto Player", "names no file"),
                 (r"C:\ProgramData\Quelto Player\\old.dll", "leaves the installed folder"),
                 (r"C:\ProgramData\Quelto Player\..\secret", "leaves the installed folder"),
                 ("C:/ProgramData/Quelto Player/a/. ./b", "leaves the installed folder"),
                 (r"C:\ProgramData\Quelto Player\old.dll:stream", "leaves the installed folder"),
                 ("C:/ProgramData/Quelto Player/a\nC:/ProgramData/Quelto Player/b", "line end"),
                 ("C:/ProgramData/Quelto Player/" + "x" * 240, "path too long"))
        for entry, fault in cases:
            with self.subTest(entry=entry):
                self.assertIn(fault, self.refused(retire=[entry]))

    def test_more_retirements_than_the_list_keeps(self):
        retire = [f"C:/ProgramData/Quelto Player/f{i}" for i in range(101)]
        self.assertIn("101 retirements", self.refused(retire=retire))

    def test_nothing_to_package(self):
        with self.assertRaises(subprocess.CalledProcessError) as caught:
            make_package("2.0.0.1", self.out, data=os.path.join(self.root, "empty_data"))
        self.assertIn("not a folder", caught.exception.stderr)
        os.makedirs(os.path.join(self.root, "empty"))
        with self.assertRaises(subprocess.CalledProcessError) as caught:
            make_package("2.0.0.1", self.out, data=os.path.join(self.root, "empty"))
        self.assertIn("nothing to package", caught.exception.stderr)


if __name__ == "__main__":
    unittest.main()
