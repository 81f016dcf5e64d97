"""The staging record a run keeps: what the verified packages put into the two
staged trees, the updater copy and the deletion lists, with their SHA-256, and
the record's own SHA-256 below HKEY_LOCAL_MACHINE."""

import contextlib
import os
import shutil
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
            "retire 1.1.3.3 C:\\Program Files (x86)\\Quelto Player\\old.dll",
            "version 1.1.4.0",
            f"file 1.1.4.0 {sha(b'updater two')} {WIN_PLAYER}\\Patchrun.exe",
            f"file 1.1.4.0 {sha(b'beta')} {WIN_DATA}\\b.txt",
            f"updater {sha(b'updater two')}",
        ])
        # What the record names is what the run left on the disk.
        self.assertEqual(self.read(self.temp("mz_1.1.3.3_deletes.txt")), old_list)
        self.assertEqual(self.read(self.temp("Patchrun.exe")), b"updater two")
        self.assertEqual(self.logs()[-1], "do update .... ok")

    def test_a_fresh_record_names_the_version_installed_before_it(self):
        # The label the updater goes back to if a staged version can never be installed.
        self.installed("1.1.3.2")
        self.assertIs(self.stage(self.entry("1.1.3.3", {f"{DATA}/a.txt": b"a"})), True)
        self.assertEqual(self.record_lines()[0], "base 1.1.3.2")
        self.installed("not a version")
        self.empty_staging_area()
        self.assertIs(self.stage(self.entry("1.1.3.3", {f"{DATA}/a.txt": b"a"})), True)
        self.assertFalse([line for line in self.record_lines() if line.startswith("base ")])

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
        # A run whose first version fails records nothing of its own: the first run's version,
        # still staged, is all it keeps; once the updater has emptied its folder, nothing is.
        failing = dict(entry, tarFileHash="0" * 64)
        self.server.reset()
        self.assertIs(self.stage(failing), False)
        self.assertEqual(self.record(), ["version 1.1.3.3", f"file 1.1.3.3 {sha(b'a')} {WIN_DATA}\\a.txt"])
        # A finished version stays recorded too; a record nobody vouches for keeps nothing.
        shutil.rmtree(self.temp("1.1.3.3"))
        self.server.reset()
        self.assertIs(self.stage(failing), False)
        self.assertEqual(self.record(), ["version 1.1.3.3", f"file 1.1.3.3 {sha(b'a')} {WIN_DATA}\\a.txt"])
        set_value(winreg.HKEY_LOCAL_MACHINE, MACHINE_KEY, "StagingRecord", "0" * 64)
        self.server.reset()
        self.assertIs(self.stage(failing), False)
        self.assertEqual(self.record(), [])

    def record_not_replaced(self):
        """The record's name refuses the rename (held by another program, say): the record is the
        first file a run writes."""
        return upkit_env.HostOs(["replace"], fail=("replace", 1, PermissionError(13, "Access is denied"))).patch()

    def test_a_record_that_cannot_be_stored_fails_the_run_before_any_download(self):
        entry = self.entry("1.1.3.3", {f"{DATA}/a.txt": b"a"})

        def refuse(*args):
            raise PermissionError(13, "Access is denied")

        cases = [
            ("record name refuses the rename", "PermissionError", self.record_not_replaced),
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


def recorded(version, files, deletes=None, retire=()):
    """A version's record lines: files {path below the version folder ('/'): staged bytes}, the
    deletion list's bytes and its entries."""
    lines = [f"version {version}"]
    lines += [f"file {version} {sha(data)} {path.replace('/', chr(92))}" for path, data in files.items()]
    lines += [f"deletes {version} {sha(deletes)}"] if deletes else []
    return lines + [f"retire {version} {entry}" for entry in retire]


class UnfinishedRun(upkit_env.ServerCase):
    """An earlier run that the updater could not finish (a file held by another program)."""

    FIRST = {f"{PLAYER}/a.dll": b"a one", f"{DATA}/held.bin": b"held one"}
    SECOND = {f"{PLAYER}/Patchrun.exe": b"updater two", f"{DATA}/b.txt": b"b two"}
    FIRST_LIST = b"C:\\ProgramData\\Quelto Player\\retired.txt\r\n"
    NEWER = {f"{DATA}/c.txt": b"c"}

    def leave_unfinished(self):
        """Run 1 stages 1.1.3.3 and 1.1.4.0; the updater placed 1.1.3.3's a.dll and nothing else."""
        self.empty_staging_area()
        self.server.reset()
        self.serve_versions([self.entry("1.1.3.3", self.FIRST, delete=[r"C:\ProgramData\Quelto Player\retired.txt"]),
                             self.entry("1.1.4.0", self.SECOND)])
        self.assertIs(upkit.do_update(), True)
        os.remove(self.temp("1.1.3.3", PLAYER, "a.dll"))
        self.server.reset()
        self.clear_logs()

    def update_to(self, *entries):
        self.serve_versions(list(entries) or [self.entry("1.2.0.0", self.NEWER)])
        return upkit.do_update()

    def kept_logs(self):
        return [line for line in self.logs() if line.startswith("unfinished version kept: ")]

    RETIRED = [r"C:\ProgramData\Quelto Player\retired.txt"]
    OLD_LINES = recorded("1.1.3.3", FIRST, FIRST_LIST, RETIRED) + recorded("1.1.4.0", SECOND)



class UnfinishedUpdateKept(UnfinishedRun):
    """The next update run keeps the whole trusted record, listed and recorded before anything it
    stages itself."""

    def test_what_the_record_vouches_for_is_listed_and_recorded_first(self):
        self.leave_unfinished()
        self.assertIs(self.update_to(), True)
        self.assertEqual(self.read(self.temp("mz_versions.txt")), b"1.1.3.3\r\n1.1.4.0\r\n1.2.0.0\r\n")
        # Entries as recorded (a.dll too, placed meanwhile); the updater copy is the new run's (none).
        self.assertEqual(self.record(), self.OLD_LINES + recorded("1.2.0.0", self.NEWER))
        self.assertEqual(self.kept_logs(), ["unfinished version kept: 1.1.3.3", "unfinished version kept: 1.1.4.0"])
        self.assertEqual(self.read(self.temp("1.1.3.3", DATA, "held.bin")), b"held one")
        self.assertEqual(self.read(self.temp("mz_1.1.3.3_deletes.txt")), self.FIRST_LIST)
        self.assertEqual(sorted(os.listdir(self.temp("1.1.4.0", DATA))), ["b.txt"])

    def test_the_updaters_progress_and_the_first_base_are_kept_with_the_versions(self):
        self.installed("1.1.3.2")
        self.leave_unfinished()
        # What the updater recorded meanwhile: 1.1.4.0 installed in full.
        lines = self.record_lines()
        self.assertEqual(lines[0], "base 1.1.3.2")
        text = "".join(line + "\r\n" for line in [upkit_env.RECORD_HEADER] + lines + ["done 1.1.4.0"]).encode()
        self.write(self.temp("mz_staging_record.txt"), text)
        set_value(winreg.HKEY_LOCAL_MACHINE, MACHINE_KEY, "StagingRecord", sha(text))
        self.installed("1.1.4.0")
        self.assertIs(self.update_to(), True)
        lines = self.record_lines()
        self.assertEqual(lines[0], "base 1.1.3.2", "the version installed before the kept ones")
        self.assertIn("done 1.1.4.0", lines)
        self.assertLess(lines.index("done 1.1.4.0"), lines.index("version 1.2.0.0"))

    def test_a_run_that_stages_nothing_keeps_the_unfinished_one_and_its_updater_copy(self):
        self.leave_unfinished()
        self.assertIs(self.update_to(dict(self.entry("1.2.0.0", self.NEWER), tarFileHash="0" * 64)), False)
        self.assertEqual(self.read(self.temp("mz_versions.txt")), b"1.1.3.3\r\n1.1.4.0\r\n")
        self.assertEqual(self.record(), self.OLD_LINES + [f"updater {sha(b'updater two')}"])

    LAST = {f"{DATA}/l.txt": b"l"}
    LAST_RETIRED = [r"C:\Program Files (x86)\Quelto Player\gone.dll", "ProgramData/Quelto Player/été.txt"]

    def test_finished_versions_and_those_kept_for_their_list_stay_recorded_in_order(self):
        # 1.1.3.3 still has a staged file, 1.1.4.0 was installed (folder gone) and 1.1.5.0 is
        # left only for its deletion list: a later run must still know that 1.1.4.0's files are
        # newer than 1.1.3.3's, and what 1.1.5.0 retires.
        self.leave_unfinished()
        self.serve_versions([self.entry("1.1.3.3", self.FIRST, delete=self.RETIRED),
                             self.entry("1.1.4.0", self.SECOND),
                             self.entry("1.1.5.0", self.LAST, delete=self.LAST_RETIRED)])
        self.assertIs(upkit.do_update(), True)
        os.remove(self.temp("1.1.3.3", PLAYER, "a.dll"))
        shutil.rmtree(self.temp("1.1.4.0"))
        shutil.rmtree(self.temp("1.1.5.0"))
        last_list = "".join(entry + "\r\n" for entry in self.LAST_RETIRED).encode()
        self.assertEqual(self.read(self.temp("mz_1.1.5.0_deletes.txt")), last_list)
        self.server.reset()
        self.clear_logs()
        self.assertIs(self.update_to(), True)
        self.assertEqual(self.read(self.temp("mz_versions.txt")), b"1.1.3.3\r\n1.1.4.0\r\n1.1.5.0\r\n1.2.0.0\r\n")
        self.assertEqual(self.record(), self.OLD_LINES + recorded("1.1.5.0", self.LAST, last_list, self.LAST_RETIRED)
                         + recorded("1.2.0.0", self.NEWER))
        self.assertEqual(self.kept_logs(), [f"unfinished version kept: {v}" for v in ("1.1.3.3", "1.1.4.0", "1.1.5.0")])

    def test_a_trusted_record_is_kept_whole_whatever_the_versions_file_and_the_folders_say(self):
        cases = [
            ("versions file lists neither", lambda: self.write(self.temp("mz_versions.txt"), b"1.0.9.9\r\n")),
            ("versions file gone", lambda: os.remove(self.temp("mz_versions.txt"))),
            ("versions file is a folder", lambda: (os.remove(self.temp("mz_versions.txt")),
                                                   os.makedirs(self.temp("mz_versions.txt")))),
            ("folders gone", self.for_both(lambda v: shutil.rmtree(self.temp(v)))),
            ("folders hold no recorded file", self.for_both(lambda v: (
                shutil.rmtree(self.temp(v, DATA)), shutil.rmtree(self.temp(v, PLAYER)),
                self.write(self.temp(v, PLAYER, "planted.dll"), b"planted")))),
            ("folders are links", self.for_both(lambda v: self.move_behind_link(v))),
            ("recorded files behind a link", self.for_both(lambda v: (
                self.move_behind_link(v, "ProgramData"), self.move_behind_link(v, "Program Files")))),
        ]
        for name, arrange in cases:
            with self.subTest(name):
                self.leave_unfinished()
                arrange()
                self.assertIs(self.update_to(), True)
                self.assertEqual(self.read(self.temp("mz_versions.txt")), b"1.1.3.3\r\n1.1.4.0\r\n1.2.0.0\r\n")
                self.assertEqual(self.record(), self.OLD_LINES + recorded("1.2.0.0", self.NEWER))
                self.assertEqual(self.kept_logs(), ["unfinished version kept: 1.1.3.3",
                                                    "unfinished version kept: 1.1.4.0"])

    def move_behind_link(self, *parts):
        """The entry is moved away and a link takes its place."""
        os.rename(self.temp(*parts), self.temp(*parts) + ".moved")
        os.symlink(self.temp(*parts) + ".moved", self.temp(*parts))

    def append(self, path, data):
        with open(path, "ab") as f:
            f.write(data)

    def for_both(self, arrange):
        return lambda: [arrange(version) for version in ("1.1.3.3", "1.1.4.0")]

    def malformed_record(self):
        data = self.read(self.temp("mz_staging_record.txt")) + b"version 1.1.4.0\r\n"  # repeated
        self.write(self.temp("mz_staging_record.txt"), data)
        set_value(winreg.HKEY_LOCAL_MACHINE, MACHINE_KEY, "StagingRecord", sha(data))

    def test_nothing_is_kept_that_the_record_cannot_vouch_for(self):
        cases = [
            ("record digest does not match", lambda: set_value(
                winreg.HKEY_LOCAL_MACHINE, MACHINE_KEY, "StagingRecord", "0" * 64)),
            ("record altered", lambda: self.append(self.temp("mz_staging_record.txt"), b"version 9.9.9.9\r\n")),
            ("record reached through a link", lambda: self.move_behind_link("mz_staging_record.txt")),
            ("record is a folder", lambda: (os.remove(self.temp("mz_staging_record.txt")),
                                            os.makedirs(self.temp("mz_staging_record.txt", "x")))),
            ("record malformed, digest matching", self.malformed_record),
            ("record value gone", lambda: winreg.DeleteValue(
                winreg.OpenKey(winreg.HKEY_LOCAL_MACHINE, MACHINE_KEY, 0, winreg.KEY_SET_VALUE), "StagingRecord")),
        ]
        for name, arrange in cases:
            with self.subTest(name):
                self.leave_unfinished()
                arrange()
                self.assertIs(self.update_to(), True)
                self.assertEqual(self.read(self.temp("mz_versions.txt")), b"1.2.0.0\r\n")
                self.assertEqual(self.record(), recorded("1.2.0.0", self.NEWER))
                self.assertEqual(self.kept_logs(), [])

    def test_a_version_staged_again_is_listed_and_recorded_once_where_this_run_stages_it(self):
        self.leave_unfinished()
        again = {f"{DATA}/held.bin": b"held two"}
        self.assertIs(self.update_to(self.entry("1.2.0.0", self.NEWER), self.entry("1.1.3.3", again)), True)
        self.assertEqual(self.read(self.temp("mz_versions.txt")), b"1.1.4.0\r\n1.2.0.0\r\n1.1.3.3\r\n")
        self.assertEqual(self.record(), recorded("1.1.4.0", self.SECOND) + recorded("1.2.0.0", self.NEWER)
                         + recorded("1.1.3.3", again))
        self.assertEqual(self.kept_logs(), ["unfinished version kept: 1.1.3.3", "unfinished version kept: 1.1.4.0"])
        # The old folder went aside whole; the new one holds what this run staged.
        self.assertEqual(os.listdir(self.temp("1.1.3.3", DATA)), ["held.bin"])
        self.assertFalse(os.path.exists(self.temp("1.1.3.3", PLAYER)))
        self.assertEqual(self.read(self.temp("1.1.3.3", DATA, "held.bin")), b"held two")
        self.assertFalse(os.path.exists(self.temp("mz_1.1.3.3_deletes.txt")))

class KeptVersionStagedAgain(UnfinishedRun):
    """A kept version that the run stages again keeps its old entries until its new extraction is
    complete; then the new ones take their place in one store."""

    AGAIN = {f"{DATA}/held.bin": b"held two"}
    OLD_FIRST = recorded("1.1.3.3", UnfinishedRun.FIRST, UnfinishedRun.FIRST_LIST, UnfinishedRun.RETIRED)

    def tree(self, root):
        """Every entry below root: relative path -> content, or None for a folder."""
        found = {}
        for folder, dirs, names in os.walk(root):
            for name in dirs + names:
                path = os.path.join(folder, name)
                found[os.path.relpath(path, root)] = None if os.path.isdir(path) else self.read(path)
        return found

    def lines_of(self, lines, version):
        return [line for line in lines if line.split(" ")[1] == version]

    def test_an_extraction_that_fails_leaves_the_old_entries_and_the_old_tree(self):
        real_rename, real_mkdir = os.rename, os.mkdir

        def refused(real):
            def call(path, *args, **kwargs):
                if os.path.basename(path) == "1.1.3.3":
                    raise PermissionError(13, "Access is denied")
                return real(path, *args, **kwargs)
            return call

        escaping = tarfile.TarInfo("../escaped.txt")
        escaping.size = 4
        # (case, arrangement, extra members, log line, where the old tree is afterwards)
        cases = [
            ("old folder held, not moved aside", lambda: mock.patch.object(os, "rename", refused(real_rename)), [],
             "version folder not created: PermissionError", "in place"),
            ("a member leads out", contextlib.nullcontext, [(escaping, b"evil")],
             "tar extract fail: OutsideDestinationError", "in place"),
            ("new folder not made after the old went aside", lambda: mock.patch.object(os, "mkdir", refused(real_mkdir)),
             [], "version folder not created: PermissionError", "aside"),
        ]
        for name, arrangement, members, line, where in cases:
            with self.subTest(name):
                self.leave_unfinished()
                before = self.tree(self.temp("1.1.3.3"))
                again = self.entry("1.1.3.3", self.AGAIN, raw_members=members)
                with arrangement():
                    self.assertIs(self.update_to(self.entry("1.2.0.0", self.NEWER), again), False)
                self.assertEqual(self.logs()[-2:], [line, "do update .... NOK"])
                # Still recorded as staged before, where it was; the new version after it.
                self.assertEqual(self.record(), self.OLD_LINES + recorded("1.2.0.0", self.NEWER))
                self.assertEqual(self.read(self.temp("mz_1.1.3.3_deletes.txt")), self.FIRST_LIST)
                aside = [n for n in os.listdir(self.temp_dir) if n.startswith("1.1.3.3_aside_")]
                if where == "in place":
                    self.assertEqual(aside, [])
                    self.assertEqual(self.tree(self.temp("1.1.3.3")), before)
                else:
                    self.assertEqual(len(aside), 1)
                    self.assertEqual(self.tree(self.temp(aside[0])), before)
                    self.assertFalse(os.path.lexists(self.temp("1.1.3.3")))

    def test_every_record_stored_on_the_way_vouches_for_the_old_or_the_new_staging(self):
        self.leave_unfinished()
        events = []

        def keep_record(name, source, target):
            if os.path.basename(target) == "mz_staging_record.txt":
                events.append(("store", self.read(source).decode("utf-8").split("\r\n")[1:-1]))

        real_logging = upkit.my_logging

        def logging(text):
            events.append(("log", text))
            real_logging(text)

        with upkit_env.HostOs(["replace"], hook=keep_record).patch(), \
                mock.patch.object(upkit, "my_logging", logging):
            self.assertIs(self.update_to(self.entry("1.2.0.0", self.NEWER), self.entry("1.1.3.3", self.AGAIN)), True)
        extracted = max(i for i, event in enumerate(events) if event == ("log", "tar extract success!!"))
        stores = [(i, lines) for i, (kind, lines) in enumerate(events) if kind == "store"]
        self.assertTrue(any(i < extracted for i, _ in stores) and any(i > extracted for i, _ in stores))
        for i, lines in stores:
            with self.subTest(store=i):
                if i < extracted:
                    self.assertEqual(self.lines_of(lines, "1.1.3.3"), self.OLD_FIRST)
                    self.assertLess(lines.index(self.OLD_FIRST[0]), lines.index("version 1.1.4.0"))
                else:
                    # Once, at its new place: the last version the run staged.
                    new = recorded("1.1.3.3", self.AGAIN)
                    self.assertEqual(self.lines_of(lines, "1.1.3.3"), new)
                    self.assertEqual(lines[-len(new):], new)
        self.assertEqual(self.record_lines(), stores[-1][1])


class RetiredEntries(upkit_env.ServerCase):
    def test_each_line_of_a_deletion_list_is_recorded_as_written(self):
        # (server's file names, entries recorded)
        cases = [
            ([r"C:\Program Files (x86)\Quelto Player\old.dll", "ProgramData/Quelto Player/música/ñandú.txt"],
             [r"C:\Program Files (x86)\Quelto Player\old.dll", "ProgramData/Quelto Player/música/ñandú.txt"]),
            (["", r"C:\ProgramData\Quelto Player\a.txt", ""], [r"C:\ProgramData\Quelto Player\a.txt"]),
            ([r"C:\ProgramData\Quelto Player\a.txt" + "\n" + r"C:\ProgramData\Quelto Player\b.txt"],
             [r"C:\ProgramData\Quelto Player\a.txt", r"C:\ProgramData\Quelto Player\b.txt"]),
            (["ProgramData/Quelto Player/twice.txt"] * 2, ["ProgramData/Quelto Player/twice.txt"]),
        ]
        for names, entries in cases:
            with self.subTest(names=names):
                self.server.reset()
                set_value(winreg.HKEY_LOCAL_MACHINE, MACHINE_KEY, "StagingRecord", "")  # nothing kept
                self.serve_versions([self.entry("1.1.3.3", {f"{DATA}/a.txt": b"a"}, delete=names)])
                self.assertIs(upkit.do_update(), True)
                written = self.read(self.temp("mz_1.1.3.3_deletes.txt"))
                self.assertEqual(written, "".join(n + "\n" for n in names).replace("\n", "\r\n").encode())
                self.assertEqual(self.record(), recorded("1.1.3.3", {f"{DATA}/a.txt": b"a"}, written, entries))


class UnreadableRecord(UnfinishedRun):
    """A record that is there but cannot be read now may name more than anything written over it:
    the run stops before it changes a file."""

    def snapshot(self):
        files = {}
        for folder, dirs, names in os.walk(self.temp_dir):
            for name in dirs + names:
                path = os.path.join(folder, name)
                files[os.path.relpath(path, self.temp_dir)] = None if os.path.isdir(path) else self.read(path)
        return files, self.read(os.environ["QO_WINREG_FILE"])

    def test_a_record_that_cannot_be_read_stops_the_run_with_nothing_changed(self):
        real_query, real_open_key = winreg.QueryValueEx, winreg.OpenKey

        def query_refused(key, name):
            if name == "StagingRecord":
                raise PermissionError(13, "Access is denied")
            return real_query(key, name)

        def machine_key_refused(key, sub_key, *args, **kwargs):
            if key == winreg.HKEY_LOCAL_MACHINE and sub_key.lower() == MACHINE_KEY.lower():
                raise OSError(5, "Access is denied")
            return real_open_key(key, sub_key, *args, **kwargs)

        cases = [
            ("registry value refused", "PermissionError", lambda: mock.patch.object(winreg, "QueryValueEx", query_refused)),
            ("registry key refused", "OSError", lambda: mock.patch.object(winreg, "OpenKey", machine_key_refused)),
            # The record is the first file the run opens.
            ("record file refused", "PermissionError", lambda: upkit_env.HostOs(
                ["open"], fail=("open", 1, PermissionError(13, "Access is denied"))).patch()),
            ("record file fails to read", "OSError", lambda: upkit_env.HostOs(
                ["fdopen"], fail=("fdopen", 1, OSError(5, "Input/output error"))).patch()),
        ]
        for name, error, arrangement in cases:
            with self.subTest(name):
                self.leave_unfinished()
                self.serve_versions([self.entry("1.2.0.0", self.NEWER)])
                before = self.snapshot()
                with arrangement():
                    self.assertIs(upkit.do_update(), False)
                self.assertEqual(self.logs()[-2:], [f"staging record unreadable, update stopped: {error}",
                                                    "do update .... NOK"])
                self.assertEqual(self.snapshot(), before)
                self.assertEqual([r["path"] for r in self.server.requests()], ["/apis/token", "/apis/version"])
                self.assertEqual(self.record(), self.OLD_LINES + [f"updater {sha(b'updater two')}"])


class CrashSafeStore(UnfinishedRun):
    """A run that dies at any step leaves a record that the registry vouches for: the one before
    the step or the one after it, never neither."""

    def state(self):
        data = self.read(self.temp("mz_staging_record.txt"))
        return data, get_value(winreg.HKEY_LOCAL_MACHINE, MACHINE_KEY, "StagingRecord")

    def test_every_failing_step_leaves_the_old_or_the_new_record_trusted(self):
        self.leave_unfinished()
        saved = os.path.join(self._tmp, "saved")
        shutil.copytree(self.temp_dir, os.path.join(saved, "temp"), symlinks=True)
        shutil.copy(os.environ["QO_WINREG_FILE"], os.path.join(saved, "registry.json"))
        entries = [self.entry("1.2.0.0", self.NEWER, delete=["ProgramData/Quelto Player/x.txt"]),
                   self.entry("1.1.3.3", {f"{DATA}/held.bin": b"held two"})]

        def restore():
            shutil.rmtree(self.temp_dir)
            shutil.copytree(os.path.join(saved, "temp"), self.temp_dir, symlinks=True)
            shutil.copy(os.path.join(saved, "registry.json"), os.environ["QO_WINREG_FILE"])
            self.server.reset()
            self.serve_versions(entries)

        # Every record a clean run stores, and the one it starts from.
        stored = [self.state()[0]]

        def keep_record(name, source, target):
            if os.path.basename(target) == "mz_staging_record.txt":
                stored.append(self.read(source))

        restore()
        with upkit_env.HostOs(["replace"], hook=keep_record).patch():
            self.assertIs(upkit.do_update(), True)
        self.assertGreater(len(set(stored)), 4)

        def failing_winreg(name, n):
            real, calls = getattr(winreg, name), []

            def call(*args):
                calls.append(args)
                if len(calls) == n:
                    raise OSError(5, "Access is denied")
                return real(*args)
            return mock.patch.object(winreg, name, call), calls

        faults = 0
        for source, name in (("os", "fsync"), ("os", "replace"), ("winreg", "SetValueEx"), ("winreg", "FlushKey")):
            for n in range(1, 100):
                restore()
                if source == "os":
                    host_os = upkit_env.HostOs([name], fail=(name, n, OSError(5, "Input/output error")))
                    patch, calls = host_os.patch(), host_os.calls
                else:
                    patch, calls = failing_winreg(name, n)
                with self.subTest(call=name, n=n), patch:
                    result = upkit.do_update()
                if len(calls) < n:
                    self.assertIs(result, True)
                    break
                faults += 1
                with self.subTest(call=name, n=n):
                    data, value = self.state()
                    self.assertIn(sha(data), value.split(" "))
                    self.assertIn(data, stored)
                    # The kept versions stay listed throughout: the list is replaced, never removed.
                    listed = self.read(self.temp("mz_versions.txt")).split(b"\r\n")
                    self.assertLessEqual({b"1.1.3.3", b"1.1.4.0"}, set(listed))
        self.assertGreater(faults, 20)


if __name__ == "__main__":
    unittest.main()
