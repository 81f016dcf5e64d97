"""Markers, extraction, downloads, the log, the device flag, the updater copy
and the data cipher."""

import datetime as real_datetime
import io
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import upkit_env  # noqa: E402
from upkit_env import upkit  # noqa: E402
import psutil  # noqa: E402
import packages  # noqa: E402

TEMP = "C:\\Windows\\Temp\\"


class Markers(upkit_env.DriveCase):
    def test_leading_marker_cut_once(self):
        cases = [(b"ORVO", b""), (b"ORVOdata", b"data"), (b"ORVOORVOx", b"ORVOx"),
                 (b"ORV", b"ORV"), (b"orvodata", b"orvodata"), (b"", b""), (b"xORVO", b"xORVO")]
        for content, expected in cases:
            with self.subTest(content=content):
                path = self.temp("f.bin")
                self.write(path, content)
                os.utime(path, (1000, 1000))
                upkit.remove_orvo_from_file(TEMP + "f.bin")
                self.assertEqual(self.read(path), expected)
                if content == expected:  # plain files are not rewritten
                    self.assertEqual(os.stat(path).st_mtime, 1000)

    def test_whole_tree_and_missing_folder(self):
        self.write(self.temp("1.1.3.3", "a.txt"), b"ORVOa")
        self.write(self.temp("1.1.3.3", "x", "y", "z.txt"), b"ORVOz")
        upkit.process_directory(directory=TEMP + "1.1.3.3")
        self.assertEqual(self.read(self.temp("1.1.3.3", "a.txt")), b"a")
        self.assertEqual(self.read(self.temp("1.1.3.3", "x", "y", "z.txt")), b"z")
        self.assertIsNone(upkit.process_directory(TEMP + "9.9.9.9"))

    def test_links_are_neither_entered_nor_rewritten(self):
        outside = os.path.join(self._tmp, "outside")
        self.write(os.path.join(outside, "f.bin"), b"ORVOoutside")
        self.write(self.temp("1.1.3.3", "a.txt"), b"ORVOa")
        os.symlink(outside, self.temp("1.1.3.3", "folder"))
        os.symlink(os.path.join(outside, "f.bin"), self.temp("1.1.3.3", "file.bin"))
        upkit.process_directory(TEMP + "1.1.3.3")
        self.assertEqual(self.read(self.temp("1.1.3.3", "a.txt")), b"a")
        self.assertEqual(self.read(os.path.join(outside, "f.bin")), b"ORVOoutside")

    def test_unreadable_file_propagates(self):
        with self.assertRaises(FileNotFoundError):
            upkit.remove_orvo_from_file(TEMP + "missing.bin")


class Extraction(upkit_env.DriveCase):
    def archive(self, members, mode="w"):
        buffer = io.BytesIO()
        with tarfile.open(fileobj=buffer, mode=mode) as tar:
            for info, data in members:
                tar.addfile(info, io.BytesIO(data) if data is not None else None)
        self.write(self.temp("p.tar"), buffer.getvalue())

    @staticmethod
    def member(name, data=b"", **attrs):
        info = tarfile.TarInfo(name)
        info.size = len(data) if info.type == tarfile.REGTYPE else 0
        for key, value in attrs.items():
            setattr(info, key, value)
        return info, data if info.size else None

    def test_unsafe_members_write_nothing(self):
        good = self.member("1.1.3.3/ok.txt", b"ok")
        cases = [
            (self.member("../out.txt", b"x"), "OutsideDestinationError"),
            (self.member("1.1.3.3/../../out.txt", b"x"), "OutsideDestinationError"),
            (self.member("1.1.3.3/link", type=tarfile.SYMTYPE, linkname="/etc/passwd"),
             "AbsoluteLinkError"),
            (self.member("1.1.3.3/up", type=tarfile.SYMTYPE, linkname="../../.."),
             "LinkOutsideDestinationError"),
            (self.member("1.1.3.3/dev", type=tarfile.CHRTYPE), "SpecialFileError"),
        ]
        for bad, error in cases:
            with self.subTest(error=error, name=bad[0].name):
                self.clear_logs()
                self.archive([good, bad])
                self.assertIs(upkit._safe_extract_tar(TEMP + "p.tar", TEMP), False)
                self.assertEqual(self.logs(), ["tar extract fail: " + error])
                self.assertEqual(sorted(os.listdir(self.temp_dir)), ["p.tar"])

    def test_not_an_archive_and_missing_archive(self):
        self.write(self.temp("p.tar"), b"not a tar at all" * 100)
        self.assertIs(upkit._safe_extract_tar(TEMP + "p.tar", TEMP), False)
        self.assertIs(upkit._safe_extract_tar(full_path=TEMP + "none.tar", dest=TEMP), False)
        self.assertEqual(self.logs(), ["tar extract fail: ReadError",
                                       "tar extract fail: FileNotFoundError"])

    def test_compressed_archive_overwrites_earlier_files(self):
        self.write(self.temp("1.1.3.3", "a.txt"), b"old")
        self.archive([self.member("1.1.3.3/a.txt", b"new"), self.member("1.1.3.3/b/c.txt", b"c")],
                     mode="w:gz")
        self.assertIs(upkit._safe_extract_tar(TEMP + "p.tar", TEMP), True)
        self.assertEqual(self.read(self.temp("1.1.3.3", "a.txt")), b"new")
        self.assertEqual(self.read(self.temp("1.1.3.3", "b", "c.txt")), b"c")
        self.assertEqual(self.logs(), [])


class Download(upkit_env.ServerCase):
    def test_download_image(self):
        url, _ = self.server.add_package("1.1.3.3", {"a.txt": b"a"})
        package = self.read(os.path.join(self.server.root, "1.1.3.3.tar"))
        target = TEMP + "new\\deeper"
        self.assertIs(upkit.download_image(url, target, "p.tar"), True)
        self.assertEqual(self.read(self.temp("new", "deeper", "p.tar")), package)
        self.write(self.temp("p.tar"), b"stale" * 10000)
        self.assertIs(upkit.download_image(url=url, save_path=TEMP, file_name="p.tar"), True)
        self.assertEqual(self.read(self.temp("p.tar")), package)
        self.assertEqual(self.logs(), ["download try ....... "] * 2)

    def test_failures(self):
        self.write(self.temp("blocker"), b"a file, not a folder")
        cases = [
            (self.server.package_url("missing.tar"), TEMP, "download fail code: 404"),
            ("http://127.0.0.1:1/x.tar", TEMP, "download fail: ConnectionError"),
            ("not a url", TEMP, "download fail: MissingSchema"),
            (self.server.package_url("1.tar"), TEMP + "blocker", "download save fail: NotADirectoryError"),
        ]
        self.server.add_package("1", {"a": b"a"}, name="1.tar")
        for url, save_path, line in cases:
            with self.subTest(line=line):
                self.clear_logs()
                self.assertIs(upkit.download_image(url, save_path, "x.tar"), False)
                self.assertEqual(self.logs(), ["download try ....... ", line])
        self.assertFalse(os.path.exists(self.temp("x.tar")))

    def test_wrong_argument_counts(self):
        for args in [("u", "s"), ("u", "s", "f", "x")]:
            with self.assertRaises(TypeError):
                upkit.download_image(*args)
        self.assertEqual(self.logs(), [])

    def test_read_back_prints_the_digest_only_when_it_read_the_file(self):
        # A stored "file" that cannot be read back hashes as empty content and prints no digest.
        url, digest = self.server.add_package("1.1.3.3", {"a.txt": b"a"})
        package = self.read(os.path.join(self.server.root, "1.1.3.3.tar"))
        empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
        other = "0" * 64

        def stored_as_folder(path):
            os.makedirs(path)

        def stored(path):
            self.write(path, package)

        cases = [  # (how the package is stored, digest printed, digest in the mismatch line)
            (stored_as_folder, None, empty),
            (stored, digest, digest),
        ]
        for store, printed, computed in cases:
            with self.subTest(store=store.__name__):
                shutil.rmtree(self.temp("1.1.3.3.tar"), ignore_errors=True)
                self.printed.clear()

                def fake_download(url, save_path, file_name):
                    store(self.temp(file_name))
                    return True

                entry = {"version": "1.1.3.3", "tarFilePath": url, "tarFileHash": other,
                         "deleteFiles": []}
                with mock.patch.object(upkit, "download_image", fake_download):
                    self.assertIs(upkit.parse_update_version({"data": {"versions": [entry]}}),
                                  False)
                self.assertEqual(self.logs()[-1],
                                 f"hash mismatch (rx_val:{other}) (my_val:{computed}) ")
                self.assertEqual([p for p in self.printed if p[:1] == ("hash : ",)],
                                 [("hash : ", printed)] if printed else [])
                self.assertIn(("hash mismatch org:", computed, "\r\n"), self.printed)

    def test_package_request_is_one_plain_get_with_the_time_limits(self):
        url, _ = self.server.add_package("1.1.3.3", {"a.txt": b"a"})
        limits = tuple(float(v) for v in os.environ["QO_TEST_PACKAGE_LIMITS"].split(","))
        calls = []
        real_get = upkit.requests.get

        def recording_get(*args, **kwargs):
            calls.append((args, kwargs))
            return real_get(*args, **kwargs)

        with mock.patch.object(upkit.requests, "get", recording_get):
            self.assertIs(upkit.download_image(url, TEMP, "p.tar"), True)
        self.assertEqual(calls, [((url,), {"timeout": limits})])
        seen = self.server.requests()
        self.assertEqual([(r["method"], r["path"], r["body"]) for r in seen],
                         [("GET", "/packages/1.1.3.3.tar", "")])
        self.assertNotIn("Authorization", seen[0]["headers"])


class FakeClock:
    """Stands in for the datetime module: now() walks through the given times."""

    def __init__(self, *times):
        self._times = list(times)
        self.datetime = self

    def now(self):
        return self._times.pop(0) if len(self._times) > 1 else self._times[0]


class Logging(upkit_env.DriveCase):
    def day_file(self, prefix, day="20240131"):
        return os.path.join(self.log_dir, f"{prefix}{day}.txt")

    def with_clock(self, *times):
        patcher = mock.patch.object(upkit, "datetime", FakeClock(*times))
        patcher.start()
        self.addCleanup(patcher.stop)

    def test_record_bytes_and_pause(self):
        self.with_clock(real_datetime.datetime(2024, 1, 31, 23, 59, 58))
        upkit.my_logging("first\r\n")
        upkit.my_logging(log="second")
        self.assertEqual(self.read(self.day_file("CPlayer_")),
                         b"[2024-01-31 23:59:58] first\r\r\n\r\r\n[2024-01-31 23:59:58] second\r\r\n")
        self.assertEqual(self.sleep.call_args_list, [mock.call(0.2)] * 2)

    def test_day_change_and_recreated_folders(self):
        self.with_clock(real_datetime.datetime(2024, 1, 31, 23, 59, 59),
                        real_datetime.datetime(2024, 2, 1, 0, 0, 0),
                        real_datetime.datetime(2024, 2, 1, 0, 0, 1))
        upkit.my_logging("a")  # date read before midnight, time after
        self.assertEqual(self.read(self.day_file("CPlayer_")), b"[2024-02-01 00:00:00] a\r\r\n")
        shutil.rmtree(os.path.join(self.drive, "ProgramData"))
        upkit.my_logging("b")
        self.assertEqual(self.read(self.day_file("CPlayer_", "20240201")),
                         b"[2024-02-01 00:00:01] b\r\r\n")

    def test_alternate_file_when_the_main_one_fails(self):
        self.with_clock(real_datetime.datetime(2024, 1, 31, 12, 0, 0))
        os.makedirs(self.day_file("CPlayer_"))  # cannot be opened as a file
        upkit.my_logging("x")
        self.assertEqual(self.read(self.day_file("CPlayer2_")), b"[2024-01-31 12:00:00] x\r\r\n")
        os.rmdir(self.day_file("CPlayer_"))
        upkit.my_logging("y")  # the main file is tried again
        self.assertEqual(self.read(self.day_file("CPlayer_")), b"[2024-01-31 12:00:00] y\r\r\n")
        os.remove(self.day_file("CPlayer_"))
        os.remove(self.day_file("CPlayer2_"))
        os.makedirs(self.day_file("CPlayer_"))
        os.makedirs(self.day_file("CPlayer2_"))
        with self.assertRaises(IsADirectoryError):
            upkit.my_logging("z")

    def test_masking_and_bad_values(self):
        upkit._register_secret("s3cr3t-token")
        upkit.my_logging("token s3cr3t-token at http://h.test/p?q=1")
        self.assertEqual(self.logs(), ["token *** at http://h.test"])
        with self.assertRaises(TypeError):
            upkit.my_logging(5)

    def test_unset_drive_is_a_clear_error(self):
        with mock.patch.dict(os.environ):
            del os.environ["QO_DRIVE_C"]
            with self.assertRaisesRegex(RuntimeError, "QO_DRIVE_C"):
                upkit.my_logging("x")


class LogFolderNotOurs(upkit_env.DriveCase):
    """Every user may create folders in C:\\ProgramData before the player does: a link or
    another account's folder or file there never takes the player's log lines."""

    NOTICE = "upkit: log line not written, the log folder or file is not the player's own\n"

    def setUp(self):
        super().setUp()
        self.data_dir = os.path.dirname(self.log_dir)
        self.outside = os.path.join(self._tmp, "outside")
        os.makedirs(self.outside)
        patcher = mock.patch.object(upkit, "datetime", FakeClock(real_datetime.datetime(2024, 1, 31, 12, 0, 0)))
        patcher.start()
        self.addCleanup(patcher.stop)
        self.stderr = io.StringIO()
        mock.patch("sys.stderr", self.stderr).start()

    def day_file(self, prefix):
        return os.path.join(self.log_dir, prefix + "20240131.txt")

    def tree(self, root):
        """Every entry below root, links not followed: relative path -> content or "dir"."""
        found = {}
        for folder, dirs, files in os.walk(root):
            for name in dirs + files:
                path = os.path.join(folder, name)
                found[os.path.relpath(path, root)] = ("link" if os.path.islink(path) else "dir" if os.path.isdir(path)
                                                      else self.read(path))
        return found

    def foreign(self, path):
        try:
            os.chown(path, 4242, 4242, follow_symlinks=False)
        except PermissionError:
            self.skipTest("changing an owner needs root here")

    def lines_anywhere(self):
        """Log files below C:\\ProgramData, links not followed."""
        return [n for n in self.tree(os.path.join(self.drive, "ProgramData")) if "CPlayer" in n]

    def test_a_folder_that_is_not_ours_takes_no_line(self):
        def logs_linked():
            os.makedirs(self.data_dir)
            os.symlink(self.outside, self.log_dir)

        def data_folder_linked():
            os.makedirs(os.path.join(self.outside, "Logs"))
            os.symlink(self.outside, self.data_dir)

        def logs_dangling():
            os.makedirs(self.data_dir)
            os.symlink(os.path.join(self.outside, "made"), self.log_dir)

        def logs_of_another_account():
            os.makedirs(self.log_dir)
            self.foreign(self.log_dir)

        def data_folder_of_another_account():
            os.makedirs(self.log_dir)
            self.foreign(self.data_dir)

        def link_made_while_creating():
            # Someone is quicker between "missing" and "made": what is there is checked anyway.
            os.makedirs(self.data_dir)
            return upkit_env.HostOs(["mkdir"], hook=lambda *_: os.symlink(self.outside, self.log_dir))

        for plant in (logs_linked, data_folder_linked, logs_dangling, logs_of_another_account,
                      data_folder_of_another_account, link_made_while_creating):
            with self.subTest(plant=plant.__name__):
                shutil.rmtree(os.path.join(self.drive, "ProgramData"))
                os.makedirs(os.path.join(self.drive, "ProgramData"))
                self.stderr.truncate(0)
                self.stderr.seek(0)
                host_os = plant() or upkit_env.HostOs([])
                before = self.tree(self.outside)
                with host_os.patch():
                    self.assertIsNone(upkit.my_logging("a line"))
                self.assertEqual(self.tree(self.outside), before)
                self.assertEqual(self.lines_anywhere(), [])
                self.assertEqual(self.stderr.getvalue(), self.NOTICE)
                self.assertEqual(self.sleep.call_args_list[-1], mock.call(0.2))
        # The product's own folders, made by the call itself, take the line again.
        shutil.rmtree(os.path.join(self.drive, "ProgramData"))
        upkit.my_logging("a line")
        self.assertEqual(self.read(self.day_file("CPlayer_")), b"[2024-01-31 12:00:00] a line\r\r\n")

    def test_a_day_file_that_is_not_ours_is_not_written_through(self):
        victim = os.path.join(self.outside, "victim.txt")

        def linked(path):
            os.symlink(victim, path)
            return victim

        def hard_linked(path):
            os.link(victim, path)
            return victim

        def of_another_account(path):
            self.write(path, b"not yours")
            self.foreign(path)
            return path

        for plant in (linked, hard_linked, of_another_account):
            with self.subTest(plant=plant.__name__):
                self.clear_logs()
                os.makedirs(self.log_dir)
                self.write(victim, b"not yours")
                self.stderr.truncate(0)
                self.stderr.seek(0)
                # The day's file refused: the line goes to the alternate file, as for a file that
                # cannot be opened; both refused: it goes nowhere.
                witness = plant(self.day_file("CPlayer_"))
                upkit.my_logging("x")
                self.assertEqual(self.read(self.day_file("CPlayer2_")), b"[2024-01-31 12:00:00] x\r\r\n")
                self.assertEqual(self.stderr.getvalue(), "")
                os.remove(self.day_file("CPlayer2_"))
                second = plant(self.day_file("CPlayer2_"))
                upkit.my_logging("y")
                for path in (witness, second):
                    self.assertEqual(self.read(path), b"not yours")
                self.assertEqual(self.stderr.getvalue(), self.NOTICE)


class DeviceFlag(upkit_env.DriveCase):
    def test_one_shot(self):
        self.assertEqual(upkit.device_update_required(), 0)
        self.assertIsNone(upkit.write_device_update_required())
        self.assertEqual(self.read(self.temp("mz_device_update.txt")), b"1")
        upkit.write_device_update_required()
        self.assertEqual(self.read(self.temp("mz_device_update.txt")), b"1")
        self.assertEqual([upkit.device_update_required(), upkit.device_update_required()], [1, 0])

    def test_flag_is_a_new_file_never_one_found_there(self):
        victim = os.path.join(self._tmp, "victim.txt")
        self.write(victim, b"not yours")
        os.symlink(victim, self.temp("mz_device_update.txt"))
        upkit.write_device_update_required()
        self.assertEqual(self.read(victim), b"not yours")
        self.assertFalse(os.path.islink(self.temp("mz_device_update.txt")))
        self.assertEqual(self.read(self.temp("mz_device_update.txt")), b"1")

    def test_the_flag_replaces_the_old_file_in_one_step(self):
        # Created new, written, flushed and synced, closed, then renamed over the name, which
        # holds the old file until that rename: a kill never leaves the name empty.
        flag = self.temp("mz_device_update.txt")
        self.write(flag, b"old")
        events = []
        real_open = open

        class Watched:
            def __init__(self, file):
                self._file = file

            def __enter__(self):
                return self

            def __exit__(self, *exc):
                self._file.close()

            def __getattr__(self, name):
                attr = getattr(self._file, name)
                if name not in ("write", "flush", "close"):
                    return attr
                return lambda *args: (events.append((name,)), attr(*args))[1]

        def recording_open(path, mode, *args, **kwargs):
            events.append(("open", os.path.basename(path), mode))
            return Watched(real_open(path, mode, *args, **kwargs))

        def on_disk(name, *args):
            if name == "fsync":
                events.append(("fsync", os.fstat(args[0]).st_size))
            elif name == "replace":
                with real_open(args[1], "rb") as f:
                    events.append(("replace", os.path.basename(args[0]), os.path.basename(args[1]), f.read()))
            else:
                events.append((name, os.path.basename(args[0])))

        host_os = upkit_env.HostOs(["fsync", "replace", "rename", "remove", "unlink"], hook=on_disk)
        with host_os.patch(), mock.patch("builtins.open", recording_open):
            upkit.write_device_update_required()
        temporary = events[0][1]
        self.assertRegex(temporary, r"^mz_device_update\.txt\.[0-9a-f]{16}\.new$")
        self.assertEqual(events, [("open", temporary, "x"), ("write",), ("flush",), ("fsync", 1), ("close",),
                                  ("replace", temporary, "mz_device_update.txt", b"old")])
        self.assertEqual(self.read(flag), b"1")
        self.assertEqual(os.listdir(self.temp_dir), ["mz_device_update.txt"])


    def test_a_flag_that_cannot_be_cleared_raises_nothing(self):
        flag = self.temp("mz_device_update.txt")
        # A folder is no flag; setting the flag puts it aside.
        self.write(os.path.join(flag, "planted.txt"), b"planted")
        self.assertEqual(upkit.device_update_required(), 0)
        upkit.write_device_update_required()
        aside = [n for n in os.listdir(self.temp_dir) if n.startswith("mz_device_update.txt_aside_")]
        self.assertEqual(len(aside), 1)
        self.assertEqual(self.logs(), ["fixed name in the way, moved aside: C:\\Windows\\Temp\\" + aside[0]])
        # A flag held by another program is set, and stays set until it can be cleared.
        with upkit_env.held(["mz_device_update.txt"]).patch():
            self.assertEqual([upkit.device_update_required(), upkit.device_update_required()], [1, 1])
        self.assertEqual(self.logs()[1:], ["device update flag not removed: PermissionError"] * 2)
        self.assertEqual([upkit.device_update_required(), upkit.device_update_required()], [1, 0])


class FailingFile:
    """A real file whose one named method raises the given error; counts its closes."""

    def __init__(self, real, method, error):
        self.real, self.method, self.error, self.closes = real, method, error, 0

    def __getattr__(self, name):
        if name == self.method:
            def fail(*args):
                raise self.error
            return fail
        return getattr(self.real, name)

    def close(self):
        self.closes += 1
        self.real.close()


class ClosedOnError(upkit_env.DriveCase):
    def test_file_closed_and_error_kept(self):
        # (call, mode of the open that fails, failing method)
        cases = [
            (lambda: upkit.remove_orvo_from_file(TEMP + "f.bin"), "rb", "read"),
            (lambda: upkit.remove_orvo_from_file(TEMP + "f.bin"), "wb", "write"),
            (upkit.write_device_update_required, "x", "write"),
        ]
        real_open = open
        for call, mode, method in cases:
            with self.subTest(mode=mode, method=method):
                self.write(self.temp("f.bin"), b"ORVOdata")
                error = PermissionError("denied")
                opened = []

                def failing_open(path, open_mode, *args, **kwargs):
                    file = real_open(path, open_mode, *args, **kwargs)
                    if open_mode == mode:
                        file = FailingFile(file, method, error)
                    opened.append(file)
                    return file

                with mock.patch("builtins.open", failing_open):
                    with self.assertRaises(PermissionError) as raised:
                        call()
                self.assertIs(raised.exception, error)
                failing = [f for f in opened if isinstance(f, FailingFile)]
                self.assertEqual([f.closes for f in failing], [1])
                self.assertTrue(all(f.closed for f in opened))
                # A file written anew leaves no half-written file beside its name.
                self.assertEqual([n for n in os.listdir(self.temp_dir) if n.endswith(".new")], [])


class Updater(upkit_env.DriveCase):
    def start_process(self, name):
        folder = tempfile.mkdtemp(prefix="upkit-proc-")
        self.addCleanup(shutil.rmtree, folder, True)
        program = os.path.join(folder, name)
        shutil.copy(shutil.which("sleep"), program)
        process = subprocess.Popen([program, "60"])
        self.addCleanup(process.wait)
        self.addCleanup(process.kill)
        return process

    def test_copy_from_a_staged_version(self):
        staged = "C:\\Windows\\Temp\\1.1.3.3"
        self.write(self.temp("Patchrun.exe"), b"old")
        self.assertIs(upkit.copy_patchrun_2_temp(staged), True)  # version without updater
        self.assertEqual(self.read(self.temp("Patchrun.exe")), b"old")
        self.assertEqual(self.logs(), [])
        self.write(self.temp("1.1.3.3", "Program Files", "Quelto Player", "Patchrun.exe"), b"new")
        self.assertIs(upkit.copy_patchrun_2_temp(path=staged), True)
        self.assertEqual(self.read(self.temp("Patchrun.exe")), b"new")
        self.assertEqual(self.logs(), ["copy Patchrun to C:\\Windows\\Temp"])

    def test_copy_failure(self):
        self.write(self.temp("1.1.3.3", "Program Files", "Quelto Player", "Patchrun.exe"), b"new")
        self.write(self.temp("Patchrun.exe"), b"old")
        refused = PermissionError(13, "Access is denied")  # the old copy held by its process
        with upkit_env.HostOs(["replace"], fail=("replace", 1, refused)).patch():
            self.assertIs(upkit.copy_patchrun_2_temp("C:\\Windows\\Temp\\1.1.3.3"), False)
        self.assertEqual(self.logs(), ["copy Patchrun fail: PermissionError"])
        self.assertEqual(self.read(self.temp("Patchrun.exe")), b"old")
        self.assertEqual([n for n in os.listdir(self.temp_dir) if n.endswith(".new")], [])

    def only_own_processes(self):
        """The real process list without processes of other test runs on this machine (a
        Wine-run updater is also named Patchrun.exe): this one and its children."""
        real_iter = psutil.process_iter
        own = psutil.Process()

        def mine():
            pids = {own.pid} | {child.pid for child in own.children()}
            return [p for p in real_iter() if p.pid in pids]
        return mock.patch.object(psutil, "process_iter", mine)

    def test_running_updater_is_found_by_exact_name(self):
        with self.only_own_processes():
            self.assertIs(upkit.find_patchrun_process(), False)
            other = self.start_process("patchrun.exe")
            self.assertIs(upkit.find_patchrun_process(), False)
            other.kill()
            other.wait()
        self.start_process("Patchrun.exe")
        self.assertIs(upkit.find_patchrun_process(), True)

    def test_delete_waits_for_a_running_updater(self):
        self.write(self.temp("Patchrun.exe"), b"copy")
        updater = self.start_process("Patchrun.exe")
        upkit.delete_patchrun()
        # Eleven pauses between checks, one after the log record.
        self.assertEqual(self.sleep.call_args_list, [mock.call(0.2)] * 12)
        self.assertEqual([p for p in self.printed], [(i,) for i in range(1, 12)]
                         + [("Patchrun process is exist!!",)])
        self.assertEqual(self.logs(), ["Patchrun process is exist!!"])
        self.assertTrue(os.path.exists(self.temp("Patchrun.exe")))
        updater.kill()
        updater.wait()
        with self.only_own_processes():
            self.assertIsNone(upkit.delete_patchrun())
            self.assertFalse(os.path.exists(self.temp("Patchrun.exe")))
            upkit.delete_patchrun()
        self.assertEqual(self.printed[-1], ("The file does not exist",))

    def test_delete_leaves_what_it_cannot_delete_and_raises_nothing(self):
        copy = self.temp("Patchrun.exe")
        with self.only_own_processes():
            self.write(os.path.join(copy, "planted.txt"), b"planted")
            self.assertIsNone(upkit.delete_patchrun())
            aside = [n for n in os.listdir(self.temp_dir) if n.startswith("Patchrun.exe_aside_")]
            self.assertEqual(len(aside), 1)
            self.assertEqual(self.read(self.temp(aside[0], "planted.txt")), b"planted")
            self.assertFalse(os.path.lexists(copy))
            self.write(copy, b"copy")
            with upkit_env.held(["Patchrun.exe"]).patch():
                self.assertIsNone(upkit.delete_patchrun())
            self.assertEqual(self.read(copy), b"copy")
        self.assertEqual(self.logs(), ["fixed name in the way, moved aside: C:\\Windows\\Temp\\" + aside[0],
                                       "delete Patchrun fail: PermissionError"])

    def test_updater_ending_after_ten_sightings(self):
        self.write(self.temp("Patchrun.exe"), b"copy")
        sightings = iter([True] * 10 + [False])
        original = upkit.find_patchrun_process
        upkit.find_patchrun_process = lambda: next(sightings)
        try:
            upkit.delete_patchrun()
        finally:
            upkit.find_patchrun_process = original
        self.assertEqual(self.sleep.call_args_list, [mock.call(0.2)] * 10)
        self.assertFalse(os.path.exists(self.temp("Patchrun.exe")))
        self.assertEqual(self.logs(), [])


class Cipher(unittest.TestCase):
    def test_round_trip(self):
        cases = [([1, "two", None], [1, "two", None]), ({"a": {"b": [1.5]}}, {"a": {"b": [1.5]}}),
                 ({1: "x", "y": True}, {"1": "x", "y": True}), ("héllo", "héllo"), ([], [])]
        for value, expected in cases:
            with self.subTest(value=value):
                sealed = upkit.encrypt_data(value)
                self.assertIsInstance(sealed, str)
                self.assertNotIn("two", sealed)
                self.assertEqual(upkit.decrypt_data(sealed), expected)
                self.assertEqual(upkit.decrypt_data(in_data=sealed.encode()), expected)

    def test_errors_reach_the_caller(self):
        with self.assertRaises(TypeError):
            upkit.encrypt_data({1, 2})
        with self.assertRaises(Exception):
            upkit.decrypt_data("bm90IHNlYWxlZCBkYXRh")
        with self.assertRaises(TypeError):
            upkit.encrypt_data()


if __name__ == "__main__":
    unittest.main()
