"""The staging record a run keeps: what the verified packages put into the two
staged trees, the updater copy and the deletion lists, with their SHA-256, and
the record's own SHA-256 below HKEY_LOCAL_MACHINE."""

import contextlib
import os
import sys
import tarfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import upkit_env  # noqa: E402
from upkit_env import MACHINE_KEY, get_value, set_value, sha, upkit, winreg  # noqa: E402

PLAYER = "Program Files/Quelto Player"
DATA = "ProgramData/Quelto Player"
WIN_PLAYER = "Program Files\\Quelto Player"
WIN_DATA = "ProgramData\\Quelto Player"


def member(name, data=b"", **attrs):
    info = tarfile.TarInfo(name)
    info.size = len(data)
    for key, value in attrs.items():
        setattr(info, key, value)
    return info, data if info.size else None


class RecordOfARun(upkit_env.ServerCase):
    def stage(self, *entries):
        self.serve_versions(list(entries))
        return upkit.do_update()

    def test_two_versions_record_every_staged_file_the_updater_and_the_lists(self):
        old_list = b"C:\\Program Files (x86)\\Quelto Player\\old.dll\r\n"
        first = self.entry("1.1.3.3", {
            f"{PLAYER}/Patchrun.exe": b"updater one",
            f"{PLAYER}/sub/deep/twice.bin": b"ORVOtwice",
            f"{DATA}/music/a b.txt": b"alpha",
            "readme.txt": b"beside the trees: never installed, never recorded",
        }, delete=[r"C:\Program Files (x86)\Quelto Player\old.dll"])
        second = self.entry("1.1.4.0", {f"{PLAYER}/Patchrun.exe": b"updater two", f"{DATA}/b.txt": b"beta"})
        self.assertIs(self.stage(first, second), True)
        self.assertEqual(self.record(), [
            "version 1.1.3.3",
            f"file 1.1.3.3 {sha(b'updater one')} {WIN_PLAYER}\\Patchrun.exe",
            f"file 1.1.3.3 {sha(b'ORVOtwice')} {WIN_PLAYER}\\sub\\deep\\twice.bin",
            f"file 1.1.3.3 {sha(b'alpha')} {WIN_DATA}\\music\\a b.txt",
            f"deletes 1.1.3.3 {sha(old_list)}",
            "version 1.1.4.0",
            f"file 1.1.4.0 {sha(b'updater two')} {WIN_PLAYER}\\Patchrun.exe",
            f"file 1.1.4.0 {sha(b'beta')} {WIN_DATA}\\b.txt",
            f"updater {sha(b'updater two')}",
        ])
        # What the record names is what the run left on the disk.
        self.assertEqual(self.read(self.temp("mz_1.1.3.3_deletes.txt")), old_list)
        self.assertEqual(self.read(self.temp("Patchrun.exe")), b"updater two")
        self.assertEqual(self.logs()[-1], "do update .... ok")

    def test_a_last_version_without_updater_records_none(self):
        first = self.entry("1.1.3.3", {f"{PLAYER}/Patchrun.exe": b"updater one"})
        second = self.entry("1.1.4.0", {f"{DATA}/b.txt": b"beta"})
        self.assertIs(self.stage(first, second), True)
        self.assertFalse([line for line in self.record() if line.startswith("updater ")])
        self.assertFalse(os.path.exists(self.temp("Patchrun.exe")))

    def test_digests_come_from_the_verified_package_not_from_the_disk(self):
        # Whoever could change a version folder after extraction: the record keeps the package's
        # content, and nothing that appeared beside it.
        entry = self.entry("1.1.3.3", {f"{PLAYER}/a.dll": b"genuine", f"{PLAYER}/Patchrun.exe": b"updater"})
        original_copy = upkit.copy_patchrun_2_temp

        def tampering_copy(path):
            self.write(self.temp("1.1.3.3", PLAYER, "a.dll"), b"swapped")
            self.write(self.temp("1.1.3.3", PLAYER, "planted.dll"), b"planted")
            self.write(self.temp("Patchrun.exe"), b"someone else's updater")
            return True

        upkit.copy_patchrun_2_temp = tampering_copy
        try:
            self.assertIs(self.stage(entry), True)
        finally:
            upkit.copy_patchrun_2_temp = original_copy
        self.assertEqual(self.record(), [
            "version 1.1.3.3",
            f"file 1.1.3.3 {sha(b'genuine')} {WIN_PLAYER}\\a.dll",
            f"file 1.1.3.3 {sha(b'updater')} {WIN_PLAYER}\\Patchrun.exe",
            f"updater {sha(b'updater')}",
        ])

    def test_members_are_recorded_where_extraction_puts_them(self):
        entry = self.entry("1.1.3.3", {f"{PLAYER}/a.dll": b"first"}, raw_members=[
            member(f"1.1.3.3/{PLAYER}/a.dll", b"ORVOsecond"),      # a later member overwrites
            member(f"./1.1.3.3/{DATA}/c.txt", b"ORVOc"),
            member(f"1.1.3.3/{PLAYER}/link.dll", type=tarfile.SYMTYPE, linkname="a.dll"),
            member(f"1.1.3.3/{PLAYER}/folder", type=tarfile.DIRTYPE),
            member(f"1.1.3.4/{PLAYER}/other.dll", b"x"),           # another version's folder
            member(f"{PLAYER}/top.dll", b"x"),                     # no version folder
        ])
        self.assertIs(self.stage(entry), True)
        self.assertEqual(self.record(), [
            "version 1.1.3.3",
            f"file 1.1.3.3 {sha(b'second')} {WIN_PLAYER}\\a.dll",
            f"file 1.1.3.3 {sha(b'c')} {WIN_DATA}\\c.txt",
        ])
        for rel, content in ((f"{PLAYER}/a.dll", b"second"), (f"{DATA}/c.txt", b"c")):
            self.assertEqual(self.read(self.temp("1.1.3.3", rel)), content, rel)

    def test_each_run_starts_a_fresh_record(self):
        self.write(self.temp("mz_staging_record.txt"), b"left by an earlier run or by anyone\r\n")
        set_value(winreg.HKEY_LOCAL_MACHINE, MACHINE_KEY, "StagingRecord", "0" * 64)
        entry = self.entry("1.1.3.3", {f"{DATA}/a.txt": b"a"})
        broken = dict(self.entry("1.1.4.0", {f"{DATA}/b.txt": b"b"}), tarFileHash="0" * 64)
        self.assertIs(self.stage(entry, broken), False)
        # The first version is recorded whole; the one that failed its check not at all.
        self.assertEqual(self.record(), ["version 1.1.3.3", f"file 1.1.3.3 {sha(b'a')} {WIN_DATA}\\a.txt"])
        # A run whose first version fails leaves an empty record.
        self.server.reset()
        self.assertIs(self.stage(dict(entry, tarFileHash="0" * 64)), False)
        self.assertEqual(self.record(), [])

    @contextlib.contextmanager
    def folder_at_record_path(self):
        os.makedirs(self.temp("mz_staging_record.txt"))
        try:
            yield
        finally:
            os.rmdir(self.temp("mz_staging_record.txt"))

    def test_a_record_that_cannot_be_stored_fails_the_run_before_any_download(self):
        entry = self.entry("1.1.3.3", {f"{DATA}/a.txt": b"a"})

        def refuse(*args):
            raise PermissionError(13, "Access is denied")

        cases = [
            ("record path taken by a folder", "IsADirectoryError", self.folder_at_record_path),
            ("machine key refused", "PermissionError", lambda: mock.patch.object(winreg, "CreateKeyEx", refuse)),
        ]
        for name, error, arrangement in cases:
            with self.subTest(name), arrangement():
                self.server.reset()
                self.clear_logs()
                self.serve_versions([entry])
                self.assertIs(upkit.do_update(), False)
                self.assertEqual(self.logs()[-2:], [f"staging record fail: {error}", "do update .... NOK"])
                self.assertEqual([r["path"] for r in self.server.requests()], ["/apis/token", "/apis/version"])


if __name__ == "__main__":
    unittest.main()
