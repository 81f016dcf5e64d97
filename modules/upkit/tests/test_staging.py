"""Staging runs against the real test update server: do_update and
parse_update_version writing the staging area, deletion lists, registry
records and the updater copy."""

import io
import json
import os
import shutil
import stat
import sys
import tarfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import upkit_env  # noqa: E402
from upkit_env import PRODUCT_KEY, UNINSTALL_KEY, get_value, upkit, winreg  # noqa: E402
import packages  # noqa: E402

PLAYER = "Program Files/Quelto Player"
DATA = "ProgramData/Quelto Player"


class TwoVersionRun(upkit_env.ServerCase):
    def stage_two(self, second_has_updater=True):
        first = self.entry("1.1.3.3", {
            f"{PLAYER}/Patchrun.exe": b"updater one",
            f"{PLAYER}/sub/deep/twice.bin": b"ORVOtwice",
            f"{DATA}/music/a.txt": b"alpha",
        }, delete=[r"C:\Program Files (x86)\Quelto Player\old.dll"])
        files = {f"{DATA}/b.txt": b"beta"}
        if second_has_updater:
            files[f"{PLAYER}/Patchrun.exe"] = b"updater two"
        second = self.entry("1.1.4.0", files, delete=[
            r"C:\ProgramData\Quelto Player\stale.txt", "C:/Program Files/Quelto Player/x/y.dll"])
        self.serve_versions([first, second])
        return upkit.do_update()

    def test_two_versions_are_staged_in_list_order(self):
        self.assertIs(self.stage_two(), True)
        self.assertEqual(self.read(self.temp("mz_version_count.txt")), b"2\r\n")
        self.assertEqual(self.read(self.temp("mz_versions.txt")), b"1.1.3.3\r\n1.1.4.0\r\n")
        for version in ("1.1.3.3", "1.1.4.0"):
            self.assertTrue(os.path.isdir(self.temp(version)))
            self.assertFalse(os.path.exists(self.temp(version + ".tar")))
        # Markers stripped, one per file, at every depth.
        self.assertEqual(self.read(self.temp("1.1.3.3", DATA, "music", "a.txt")), b"alpha")
        self.assertEqual(self.read(self.temp("1.1.3.3", PLAYER, "sub", "deep", "twice.bin")),
                         b"ORVOtwice")
        self.assertEqual(self.read(self.temp("1.1.4.0", DATA, "b.txt")), b"beta")
        self.assertEqual(self.read(self.temp("mz_1.1.3.3_deletes.txt")),
                         b"C:\\Program Files (x86)\\Quelto Player\\old.dll\r\n")
        self.assertEqual(self.read(self.temp("mz_1.1.4.0_deletes.txt")),
                         b"C:\\ProgramData\\Quelto Player\\stale.txt\r\n"
                         b"C:/Program Files/Quelto Player/x/y.dll\r\n")
        self.assertEqual(self.read(self.temp("Patchrun.exe")), b"updater two")
        for key in (PRODUCT_KEY, UNINSTALL_KEY):
            self.assertEqual(get_value(winreg.HKEY_CURRENT_USER, key, "DisplayVersion"), "1.1.4.0")
        logs = self.logs()
        self.assertEqual(logs[-2:], ["parse_update_version ... OK (2)", "do update .... ok"])
        self.assertEqual(logs.count("hash compair success !!"), 2)
        self.assertEqual(logs.count("write delete file list"), 3)

    def test_requests_carry_the_wire_format(self):
        self.stage_two()
        seen = self.server.requests()
        token, version = seen[0], seen[1]
        self.assertEqual((token["method"], token["path"]), ("PUT", "/apis/token"))
        self.assertEqual(token["body"], '{"productCode": "5c0e2a9d-7b31-4f86-9e24-d1a6b3f807c5", '
                                        '"clientHash": "ABC-123"}')
        self.assertEqual(token["headers"]["Content-Type"], "application/json")
        self.assertEqual((version["method"], version["path"]), ("GET", "/apis/version"))
        self.assertEqual(json.loads(version["body"]), {
            "token": "test-token-1", "productCode": "5c0e2a9d-7b31-4f86-9e24-d1a6b3f807c5",
            "clientVersion": "1.0.0.0"})
        self.assertEqual([r["path"] for r in seen[2:]],
                         ["/packages/1.1.3.3.tar", "/packages/1.1.4.0.tar"])
        # The token never reaches the log in clear.
        self.assertFalse(any("test-token-1" in line for line in self.logs()))

    def test_last_version_without_updater_leaves_no_copy(self):
        self.assertIs(self.stage_two(second_has_updater=False), True)
        self.assertFalse(os.path.exists(self.temp("Patchrun.exe")))

    def test_second_download_failing_keeps_the_first_staged(self):
        self.server.script(packages={"1.1.4.0.tar": {"status": 404}})
        self.assertIs(self.stage_two(), False)
        self.assertEqual(self.read(self.temp("mz_version_count.txt")), b"2\r\n")
        self.assertEqual(self.read(self.temp("mz_versions.txt")), b"1.1.3.3\r\n")
        self.assertTrue(os.path.isdir(self.temp("1.1.3.3")))
        self.assertTrue(os.path.isfile(self.temp("mz_1.1.3.3_deletes.txt")))
        self.assertFalse(os.path.exists(self.temp("1.1.4.0")))
        self.assertEqual(self.read(self.temp("Patchrun.exe")), b"updater one")
        self.assertEqual(get_value(winreg.HKEY_CURRENT_USER, PRODUCT_KEY, "DisplayVersion"),
                         "1.1.3.3")
        logs = self.logs()
        self.assertIn("download fail code: 404", logs)
        self.assertEqual(logs[-1], "do update .... NOK")


class VerificationAndExtraction(upkit_env.ServerCase):
    def answer(self, *entries):
        return {"resultCode": "success", "data": {"versions": list(entries)}}

    def test_upper_case_hash_is_rejected_and_the_archive_kept(self):
        self.write(self.temp("mz_versions.txt"), b"0.0.0.1\r\n")
        entry = self.entry("1.1.3.3", {f"{DATA}/a.txt": b"a"})
        expected = entry["tarFileHash"]
        entry["tarFileHash"] = expected.upper()
        self.assertIs(upkit.parse_update_version(self.answer(entry)), False)
        self.assertFalse(os.path.exists(self.temp("mz_versions.txt")))
        self.assertTrue(os.path.isfile(self.temp("1.1.3.3.tar")))
        self.assertFalse(os.path.exists(self.temp("1.1.3.3")))
        self.assertEqual(self.logs()[-1], f"hash mismatch (rx_val:{expected.upper()}) "
                                          f"(my_val:{expected}) ")

    def test_member_leading_out_writes_nothing(self):
        evil = tarfile.TarInfo("../escaped.txt")
        evil.size = 4
        entry = self.entry("1.1.3.3", {f"{DATA}/a.txt": b"a"}, raw_members=[(evil, b"evil")])
        self.assertIs(upkit.parse_update_version(self.answer(entry)), False)
        self.assertFalse(os.path.exists(self.temp("1.1.3.3")))
        self.assertFalse(os.path.exists(os.path.join(self.temp_dir, "..", "escaped.txt")))
        self.assertTrue(os.path.isfile(self.temp("1.1.3.3.tar")))
        # Verified before extraction, so the line stays although extraction failed.
        self.assertEqual(self.read(self.temp("mz_versions.txt")), b"1.1.3.3\r\n")
        self.assertEqual(self.logs()[-1], "tar extract fail: OutsideDestinationError")

    def test_version_names_that_could_leave_the_staging_folder_are_refused(self):
        good = self.entry("1.1.3.3", {f"{DATA}/a.txt": b"a"})
        for bad in ["..\\..\\Windows", "1.1.3", "1.1.3.3a", "C:\\x", "1.1.3.3/../..", "", 1133]:
            with self.subTest(version=bad):
                self.server.reset()
                self.empty_staging_area()
                entry = dict(good, version=bad)
                self.assertIs(upkit.parse_update_version(self.answer(good, entry)), False)
                self.assertEqual(self.logs()[-1], "parse_update_version ... NOK(version name refused)")
                # Nothing fetched or written for it; the good version before it is staged.
                self.assertEqual([r["path"] for r in self.server.requests()],
                                 ["/packages/1.1.3.3.tar"])
                self.assertEqual(self.read(self.temp("mz_versions.txt")), b"1.1.3.3\r\n")
                self.assertEqual(sorted(os.listdir(self.temp_dir)), [
                    "1.1.3.3", "mivo_player.url", "mz_staging_record.txt", "mz_version_count.txt",
                    "mz_versions.txt"])
                self.assertEqual(self.record()[0], "version 1.1.3.3")

    def test_malformed_version_list_ends_the_run_before_the_count(self):
        good = self.entry("1.1.3.3", {f"{DATA}/a.txt": b"a"})
        no_version = dict(self.entry("1.1.4.0", {f"{DATA}/b.txt": b"b"}))
        del no_version["version"]
        cases = [  # (versions, class of the error that ends the count)
            ([good, no_version], KeyError),
            ([good, 7], TypeError),
            ([good, "1.1.4.0"], TypeError),
            ("1.1.3.3", TypeError),
            (7, TypeError),
        ]
        for versions, error in cases:
            with self.subTest(versions=versions):
                self.server.reset()
                self.clear_logs()
                self.empty_staging_area()
                self.write(self.temp("mz_version_count.txt"), b"7\r\n")
                answer = {"resultCode": "success", "data": {"versions": versions}}
                self.server.script(version={"status": 200, "json": answer})
                self.assertIs(upkit.do_update(), False)
                logs = self.logs()
                self.assertEqual(logs[-1], "parse_update_version exception: " + error.__name__)
                self.assertFalse([line for line in logs
                                  if line.startswith("parse_update_version ...")])
                # Nothing fetched, counted or staged: the count file is the old one.
                self.assertEqual([r["path"] for r in self.server.requests()],
                                 ["/apis/token", "/apis/version"])
                self.assertEqual(self.read(self.temp("mz_version_count.txt")), b"7\r\n")
                self.assertEqual(sorted(os.listdir(self.temp_dir)),
                                 ["mivo_player.url", "mz_staging_record.txt", "mz_version_count.txt"])
                self.assertEqual(self.record(), [], "the run started a fresh, empty record")
                self.assertEqual(get_value(winreg.HKEY_CURRENT_USER, PRODUCT_KEY, "DisplayVersion"),
                                 "1.0.0.0")
                with self.assertRaises(error):  # called directly, the error reaches the caller
                    upkit.parse_update_version(answer)

    def test_list_limits(self):
        names = [f"C:\\ProgramData\\Quelto Player\\f{i}.txt" for i in range(150)]
        entry = self.entry("1.1.3.3", {f"{DATA}/a.txt": b"a"}, delete=names)
        self.assertIs(upkit.parse_update_version(self.answer(entry)), True)
        lines = self.read(self.temp("mz_1.1.3.3_deletes.txt")).split(b"\r\n")
        self.assertEqual(lines[:-1], [n.encode() for n in names[:100]])

    def test_150_versions_stage_the_first_100(self):
        url, digest = self.server.add_package("9.9.9.9", {f"{DATA}/a.txt": b"a"}, top="")
        entries = [{"version": f"1.0.0.{i}", "tarFilePath": url, "tarFileHash": digest,
                    "deleteFiles": []} for i in range(150)]
        self.assertIs(upkit.parse_update_version(self.answer(*entries)), True)
        self.assertEqual(self.read(self.temp("mz_version_count.txt")), b"100\r\n")
        staged = self.read(self.temp("mz_versions.txt")).decode().split("\r\n")[:-1]
        self.assertEqual(staged, [f"1.0.0.{i}" for i in range(100)])
        self.assertEqual(len(self.server.requests()), 100)
        self.assertFalse(self.logs()[-1].startswith("parse_update_version ... OK"))

    def test_empty_list_leaves_an_old_count_file(self):
        self.write(self.temp("mz_version_count.txt"), b"7\r\n")
        self.serve_versions([])
        self.assertIs(upkit.do_update(), True)
        self.assertEqual(self.read(self.temp("mz_version_count.txt")), b"7\r\n")
        self.assertEqual(self.logs()[-3:], ["parse_update_version ... OK (0)",
                                            "parse_update_version ... NOK(version is not specified) ",
                                            "do update .... ok"])

    def test_refusal_is_silent_false(self):
        self.server.script(version={"status": 200, "json": {"resultCode": "fail",
                                                            "errorCode": "VS020"}})
        self.assertIs(upkit.do_update(), False)
        self.assertFalse([line for line in self.logs() if line.startswith("do update")])

    def test_missing_delete_files_ends_the_run_after_extraction(self):
        self.write(self.temp("mz_1.1.3.3_deletes.txt"), b"old\r\n")
        entry = self.entry("1.1.3.3", {f"{PLAYER}/Patchrun.exe": b"new updater"})
        del entry["deleteFiles"]
        self.serve_versions([entry])
        self.assertIs(upkit.do_update(), False)
        self.assertTrue(os.path.isdir(self.temp("1.1.3.3")))
        self.assertEqual(self.read(self.temp("Patchrun.exe")), b"new updater")
        self.assertFalse(os.path.exists(self.temp("mz_1.1.3.3_deletes.txt")))
        self.assertEqual(get_value(winreg.HKEY_CURRENT_USER, PRODUCT_KEY, "DisplayVersion"),
                         "1.0.0.0")
        self.assertEqual(self.logs()[-1], "parse_update_version exception: KeyError")
        # Called directly, the error reaches the caller.
        with self.assertRaises(KeyError):
            upkit.parse_update_version(self.answer(entry))

def tar_member(name, data=b"", **attrs):
    info = tarfile.TarInfo(name)
    info.size = len(data)
    for key, value in attrs.items():
        setattr(info, key, value)
    return info, (data if info.isfile() else None)


class PreparedStagingArea(upkit_env.ServerCase):
    """Everyone may write into C:\\Windows\\Temp: what was there before a run, or is changed
    while it runs, decides neither what is staged nor where the run writes."""

    STAGED = {"Program Files": "dir", PLAYER: "dir", f"{PLAYER}/a.dll": b"genuine",
              f"{PLAYER}/Patchrun.exe": b"updater", "ProgramData": "dir", DATA: "dir",
              f"{DATA}/music": "dir", f"{DATA}/music/b.txt": b"beta"}

    def setUp(self):
        super().setUp()
        # Outside the staging area: where a planted link would lead the run.
        self.outside = os.path.join(self._tmp, "outside")
        self.victim = os.path.join(self.outside, "victim.txt")
        self.write(self.victim, b"not yours")

    def package(self, version="1.1.3.3", **options):
        return self.entry(version, {f"{PLAYER}/a.dll": b"genuine", f"{PLAYER}/Patchrun.exe": b"updater",
                                    f"{DATA}/music/b.txt": b"beta"},
                          delete=[r"C:\ProgramData\Quelto Player\old.txt"], **options)

    def stage(self, *entries):
        self.serve_versions(list(entries))
        return upkit.do_update()

    def tree(self, root):
        """Every entry below root: relative path -> content, "dir" or "link"."""
        found = {}
        for folder, dirs, files in os.walk(root):
            for name in dirs + files:
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                found[rel] = ("link" if os.path.islink(path) else "dir" if os.path.isdir(path)
                              else self.read(path))
        return found

    def outside_untouched(self):
        self.assertEqual(self.tree(self.outside), {"victim.txt": b"not yours"})

    def moved_aside(self):
        return [n for n in os.listdir(self.temp_dir) if n.startswith("1.1.3.3_aside_")]

    def test_whatever_holds_the_version_folder_name_is_moved_aside_unentered(self):
        def planted_folder(path):
            self.write(os.path.join(path, PLAYER, "planted.dll"), b"planted")
            os.chmod(os.path.join(path, PLAYER), 0o777)  # a folder that lets everyone in

        def planted_file(path):
            self.write(path, b"a file")

        def planted_link(path):
            os.symlink(self.outside, path)

        for plant in (planted_folder, planted_file, planted_link):
            with self.subTest(plant=plant.__name__):
                self.server.reset()
                self.clear_logs()
                self.empty_staging_area()
                plant(self.temp("1.1.3.3"))
                before = self.tree(self.temp("1.1.3.3")) if os.path.isdir(self.temp("1.1.3.3")) else None
                kind = os.lstat(self.temp("1.1.3.3")).st_mode
                # A .tar of someone else's under the package's name, too.
                self.write(self.temp("1.1.3.3.tar"), b"not a package")

                self.assertIs(self.stage(self.package()), True)
                self.assertEqual(self.tree(self.temp("1.1.3.3")), self.STAGED)
                # A folder of the run's own: only its user may add to it.
                status = os.lstat(self.temp("1.1.3.3"))
                self.assertTrue(stat.S_ISDIR(status.st_mode))
                self.assertEqual(status.st_mode & 0o077, 0)
                # What was in the way is kept as it was, under another name, and logged.
                aside = self.moved_aside()
                self.assertEqual(len(aside), 1)
                self.assertEqual(stat.S_IFMT(os.lstat(self.temp(aside[0])).st_mode), stat.S_IFMT(kind))
                if before is not None and plant is not planted_link:
                    self.assertEqual(self.tree(self.temp(aside[0])), before)
                logs = self.logs()
                line = "version folder in the way, moved aside: C:\\Windows\\Temp\\" + aside[0]
                self.assertLess(logs.index(line), logs.index("tar extract success!!"))
                self.assertFalse(os.path.lexists(self.temp("1.1.3.3.tar")))
                self.outside_untouched()

    def test_a_folder_that_cannot_be_made_fresh_fails_the_run_with_nothing_extracted(self):
        real_rename, real_mkdir = os.rename, os.mkdir

        def refused_rename(source, *args, **kwargs):
            if os.path.basename(source) == "1.1.3.3":
                raise PermissionError(13, "Access is denied")  # e.g. a file in it held open
            return real_rename(source, *args, **kwargs)

        def raced_mkdir(path, *args, **kwargs):
            if os.path.basename(path) == "1.1.3.3":  # the name taken again after the move
                real_mkdir(path)
                with open(os.path.join(path, "planted.txt"), "wb") as f:
                    f.write(b"planted")
            return real_mkdir(path, *args, **kwargs)

        for call, fake, error, aside in (("rename", refused_rename, "PermissionError", 0),
                                         ("mkdir", raced_mkdir, "FileExistsError", 1)):
            with self.subTest(call=call):
                self.server.reset()
                self.clear_logs()
                for name in self.moved_aside() + ["1.1.3.3"]:
                    shutil.rmtree(self.temp(name), ignore_errors=True)
                self.write(self.temp("1.1.3.3", "planted.txt"), b"planted")
                with mock.patch.object(os, call, fake):
                    self.assertIs(self.stage(self.package()), False)
                self.assertEqual(self.tree(self.temp("1.1.3.3")), {"planted.txt": b"planted"})
                self.assertEqual(len(self.moved_aside()), aside)
                logs = self.logs()
                self.assertEqual(logs[-2:], ["version folder not created: " + error, "do update .... NOK"])
                self.assertNotIn("tar extract success!!", logs)
                # As after any extraction failure: the package stays, its line too.
                self.assertTrue(os.path.isfile(self.temp("1.1.3.3.tar")))
                self.assertEqual(self.read(self.temp("mz_versions.txt")), b"1.1.3.3\r\n")

    def test_a_tar_rewritten_after_the_check_changes_nothing(self):
        entry = self.package()
        other = os.path.join(self._tmp, "other.tar")
        packages.build_package(other, "1.1.3.3", {f"{PLAYER}/a.dll": b"evil", f"{PLAYER}/extra.dll": b"extra"})
        real_logging = upkit.my_logging

        def rewriting_logging(text):
            real_logging(text)
            if text == "hash compair success !!":  # the check is done, extraction is next
                shutil.copyfile(other, self.temp("1.1.3.3.tar"))

        with mock.patch.object(upkit, "my_logging", rewriting_logging):
            self.assertIs(self.stage(entry), True)
        self.assertEqual(self.tree(self.temp("1.1.3.3")), self.STAGED)

    def test_the_marker_is_cut_once_from_each_extracted_file_and_never_through_a_link(self):
        entry = self.package(raw_members=[
            tar_member(f"1.1.3.3/{PLAYER}/twice.dll", b"ORVOORVOx"),
            tar_member(f"1.1.3.3/{PLAYER}/link.dll", type=tarfile.SYMTYPE, linkname="twice.dll"),
            tar_member(f"1.1.3.3/{PLAYER}/hard.dll", type=tarfile.LNKTYPE,
                       linkname=f"1.1.3.3/{PLAYER}/twice.dll"),
        ])
        self.assertIs(self.stage(entry), True)
        self.assertEqual(self.read(self.temp("1.1.3.3", PLAYER, "twice.dll")), b"ORVOx")
        self.assertTrue(os.path.islink(self.temp("1.1.3.3", PLAYER, "link.dll")))

    def test_members_outside_the_version_folder_are_not_written(self):
        os.symlink(self.outside, self.temp("Program Files"))
        entry = self.package(raw_members=[
            tar_member(f"{PLAYER}/top.dll", b"ORVOtop"),
            tar_member("1.1.3.4/x.dll", b"ORVOx"),
            tar_member("1.1.3.3/../beside.txt", b"ORVObeside"),
        ])
        self.assertIs(self.stage(entry), True)
        self.assertEqual(self.tree(self.temp("1.1.3.3")), self.STAGED)
        for name in ("1.1.3.4", "beside.txt"):
            self.assertFalse(os.path.lexists(self.temp(name)), name)
        self.outside_untouched()
        self.assertIn("tar extract: members outside the version folder left out: 3", self.logs())

    def test_fixed_names_are_written_as_new_files_never_through_what_was_there(self):
        expected = {  # name -> content after the run (None: gone)
            "mz_versions.txt": b"1.1.3.3\r\n", "mz_version_count.txt": b"1\r\n",
            "mz_1.1.3.3_deletes.txt": b"C:\\ProgramData\\Quelto Player\\old.txt\r\n",
            "Patchrun.exe": b"updater", "1.1.3.3.tar": None, "mz_staging_record.txt": None,
        }

        def linked(name):
            target = os.path.join(self.outside, "target-" + name)
            self.write(target, b"not yours")
            os.symlink(target, self.temp(name))
            return target

        def owned(name):
            # A file of another user's, who keeps a second name for it to see what it gets.
            self.write(self.temp(name), b"not yours")
            kept = os.path.join(self.outside, "kept-" + name)
            os.link(self.temp(name), kept)
            return kept

        for plant in (linked, owned):
            with self.subTest(plant=plant.__name__):
                self.server.reset()
                shutil.rmtree(self.outside)
                shutil.rmtree(self.temp("1.1.3.3"), ignore_errors=True)
                self.write(self.victim, b"not yours")
                theirs = {name: plant(name) for name in expected}
                self.assertIs(self.stage(self.package()), True)
                for name, content in expected.items():
                    self.assertEqual(self.read(theirs[name]), b"not yours", name)
                    path = self.temp(name)
                    if content is None and name.endswith(".tar"):
                        self.assertFalse(os.path.lexists(path), name)
                        continue
                    self.assertFalse(os.path.islink(path), name)
                    self.assertNotEqual(os.stat(path).st_ino, os.stat(theirs[name]).st_ino, name)
                    if content is not None:
                        self.assertEqual(self.read(path), content, name)
                self.assertEqual(self.record()[0], "version 1.1.3.3")
                self.assertEqual([n for n in os.listdir(self.temp_dir) if n.endswith(".new")], [])

    def assert_planted_folder_moved_aside(self, name):
        """The one folder the planted `name` became, logged and with its content; its name."""
        aside = [n for n in os.listdir(self.temp_dir) if n.startswith(name + "_aside_")]
        self.assertEqual(len(aside), 1)
        self.assertRegex(aside[0], r"_aside_[0-9a-f]{16}$")
        self.assertEqual(self.tree(self.temp(aside[0])), {"planted.txt": b"planted"})
        self.assertIn("fixed name in the way, moved aside: C:\\Windows\\Temp\\" + aside[0], self.logs())
        return aside[0]

    def test_a_folder_under_a_fixed_name_is_moved_aside_unentered(self):
        expected = {  # name -> content after the run
            "mz_versions.txt": b"1.1.3.3\r\n", "mz_version_count.txt": b"1\r\n",
            "mz_1.1.3.3_deletes.txt": b"C:\\ProgramData\\Quelto Player\\old.txt\r\n",
            "mz_staging_record.txt": None, "Patchrun.exe": b"updater",
        }
        for name, content in expected.items():
            with self.subTest(name=name):
                self.server.reset()
                self.clear_logs()
                self.empty_staging_area()
                self.write(self.temp(name, "planted.txt"), b"planted")
                self.assertIs(self.stage(self.package()), True)
                self.assert_planted_folder_moved_aside(name)
                self.assertTrue(os.path.isfile(self.temp(name)))
                if content is not None:
                    self.assertEqual(self.read(self.temp(name)), content)
                self.assertEqual(self.record()[0], "version 1.1.3.3")
                self.assertEqual(self.logs()[-1], "do update .... ok")

    def test_a_folder_under_a_name_the_run_only_clears_is_moved_aside(self):
        def failing_download():
            return {"version": "1.1.3.3", "tarFilePath": self.server.package_url("missing.tar"),
                    "tarFileHash": "0" * 64, "deleteFiles": []}

        def without_updater():
            return self.entry("1.1.3.3", {f"{DATA}/music/b.txt": b"beta"})

        cases = [  # (name, the version served, result, last log line)
            ("mz_versions.txt", failing_download, False, "do update .... NOK"),
            ("Patchrun.exe", without_updater, True, "do update .... ok"),
            ("mz_1.1.3.3_deletes.txt", without_updater, True, "do update .... ok"),
        ]
        for name, entry, result, last in cases:
            with self.subTest(name=name):
                self.server.reset()
                self.clear_logs()
                shutil.rmtree(self.temp("1.1.3.3"), ignore_errors=True)
                self.write(self.temp(name, "planted.txt"), b"planted")
                self.assertIs(self.stage(entry()), result)
                aside = self.assert_planted_folder_moved_aside(name)
                self.assertFalse(os.path.lexists(self.temp(name)))
                self.assertEqual(self.logs()[-1], last)
                shutil.rmtree(self.temp(aside))

    def test_a_held_file_under_a_fixed_name_ends_the_run_only_where_a_failed_write_would(self):
        every = ("remove", "unlink", "rename", "replace")
        cases = [  # (name, calls refused, result, a log line, last log line)
            # The count only feeds the launcher's progress: the old one stays and the run goes on.
            ("mz_version_count.txt", every, True, "remove mz_version_count.txt fail!!", "do update .... ok"),
            # An archive held once it was written (a scanner, say) is left behind.
            ("1.1.3.3.tar", ("remove", "unlink"), True, "tar extract success!!", "do update .... ok"),
            ("Patchrun.exe", every, False, "copy Patchrun fail: PermissionError", "do update .... NOK"),
            ("mz_staging_record.txt", every, False, "staging record fail: PermissionError", "do update .... NOK"),
            # What the updater applies cannot be written: the run ends as for any failed write.
            ("mz_versions.txt", every, False, "download success : C:\\Windows\\Temp\\1.1.3.3.tar",
             "parse_update_version exception: PermissionError"),
            ("mz_1.1.3.3_deletes.txt", every, False, "copy Patchrun to C:\\Windows\\Temp",
             "parse_update_version exception: PermissionError"),
        ]
        for name, calls, result, line, last in cases:
            with self.subTest(name=name):
                self.server.reset()
                self.clear_logs()
                self.empty_staging_area()
                entry = self.package()
                if not name.endswith(".tar"):
                    self.write(self.temp(name), b"old")
                with upkit_env.held([name], calls).patch():
                    self.assertIs(self.stage(entry), result)
                self.assertIn(line, self.logs())
                self.assertEqual(self.logs()[-1], last)
                if name.endswith(".tar"):
                    self.assertEqual(self.read(self.temp(name)), self.read(os.path.join(self.server.root, name)))
                else:
                    self.assertEqual(self.read(self.temp(name)), b"old")
                self.assertEqual([n for n in os.listdir(self.temp_dir) if n.endswith(".new") or "_aside_" in n], [])
        self.assertIn((" remove ... NOK\r\n",), self.printed)


class Https(upkit_env.DriveCase):
    """The built-in address is HTTPS: a run over TLS with a certificate made now."""

    @classmethod
    def setUpClass(cls):
        import tempfile
        from testcert import make_test_cert
        cls.cert_dir = tempfile.TemporaryDirectory()
        cls.cert, key = make_test_cert(cls.cert_dir.name)
        cls.server = upkit_env.UpdateServer(cert=cls.cert, key=key)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.cert_dir.cleanup()

    def test_staging_over_https(self):
        self.installed()
        with open(self.temp("mivo_player.url"), "w") as f:
            f.write("update: " + self.server.base_url + "\n")
        url, digest = self.server.add_package("1.1.3.3", {f"{DATA}/a.txt": b"a"})
        self.assertTrue(url.startswith("https://"))
        self.server.script(version=self.server.versions_answer(
            [{"version": "1.1.3.3", "tarFilePath": url, "tarFileHash": digest,
              "deleteFiles": []}]))
        # An unknown certificate is refused...
        with mock.patch.dict(os.environ, {"REQUESTS_CA_BUNDLE": ""}):
            self.assertIs(upkit.do_update(), False)
        self.assertEqual(self.logs()[-2:], ["get_update_token fail: SSLError",
                                            "update token empty -> fail"])
        # ...and a trusted one works end to end.
        with mock.patch.dict(os.environ, {"REQUESTS_CA_BUNDLE": self.cert}):
            self.assertIs(upkit.do_update(), True)
        self.assertEqual(self.read(self.temp("1.1.3.3", DATA, "a.txt")), b"a")


class NamespaceHooks(upkit_env.ServerCase):
    def test_registry_writer_receives_each_version_in_order(self):
        seen = []
        entries = [self.entry(v, {f"{DATA}/{v}.txt": b"x"}) for v in ("2.0.0.1", "2.0.0.2")]
        self.serve_versions(entries)
        upkit.registry_writer = seen.append
        try:
            self.assertIs(upkit.do_update(), True)
        finally:
            upkit.registry_writer = None
        self.assertEqual(seen, ["2.0.0.1", "2.0.0.2"])
        self.assertEqual(get_value(winreg.HKEY_CURRENT_USER, PRODUCT_KEY, "DisplayVersion"),
                         "1.0.0.0")
        # None again: the registry functions are back.
        self.assertIs(upkit.parse_update_version(
            {"data": {"versions": entries[:1]}}), True)
        self.assertEqual(get_value(winreg.HKEY_CURRENT_USER, PRODUCT_KEY, "DisplayVersion"),
                         "2.0.0.1")

    def test_rebinding_download_image_changes_what_the_module_calls(self):
        entry = self.entry("3.0.0.1", {f"{DATA}/a.txt": b"a"})
        package = self.read(os.path.join(self.server.root, "3.0.0.1.tar"))
        calls = []

        def fake_download(url, save_path, file_name):
            calls.append((url, save_path, file_name))
            self.write(self.temp(file_name), package)
            return True

        original = upkit.download_image
        upkit.download_image = fake_download
        try:
            self.assertIs(upkit.parse_update_version({"data": {"versions": [entry]}}), True)
        finally:
            upkit.download_image = original
        self.assertEqual(calls, [(entry["tarFilePath"], "C:\\Windows\\Temp\\", "3.0.0.1.tar")])
        self.assertEqual(self.server.requests(), [])
        self.assertEqual(self.read(self.temp("3.0.0.1", DATA, "a.txt")), b"a")


if __name__ == "__main__":
    unittest.main()
