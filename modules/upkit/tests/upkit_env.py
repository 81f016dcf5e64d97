"""Shared set-up of the upkit tests: a drive C: of their own, a registry file,
the test update server, the log reader and a pause-free time.sleep."""

import glob
import hashlib
import os
import re
import shutil
import sys
import tempfile
import unittest
from unittest import mock

_HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(_HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(REPO, "updateserver"))

import upkit  # noqa: E402
import winreg  # noqa: E402
from testserver import UpdateServer  # noqa: E402

PRODUCT_KEY = r"SOFTWARE\OrvoSoft\Quelto Player"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Quelto Player"
MACHINE_UNINSTALL_KEY = r"SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Quelto Player"
SQM_KEY = r"SOFTWARE\Microsoft\SQMClient"
# Below HKEY_LOCAL_MACHINE: the SHA-256 of the staging record file.
MACHINE_KEY = r"SOFTWARE\OrvoSoft\Quelto Player"
RECORD_HEADER = "Quelto Player staging record 1"


def sha(data):
    return hashlib.sha256(data).hexdigest()

_RECORD = re.compile(rb"\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\] (.*?)\r\r\n(?=\[\d{4}-|\Z)", re.S)


def set_value(hive, path, name, value):
    with winreg.CreateKey(hive, path) as key:
        winreg.SetValueEx(key, name, 0, winreg.REG_SZ, value)


def get_value(hive, path, name):
    with winreg.OpenKey(hive, path, 0, winreg.KEY_READ) as key:
        return winreg.QueryValueEx(key, name)[0]


class DriveCase(unittest.TestCase):
    """Each test gets an empty drive C: (the Wine layout's lower-case names)
    and an empty registry; time.sleep is replaced so logging does not pause."""

    def setUp(self):
        self._tmp = tempfile.mkdtemp(prefix="upkit-test-")
        self.drive = os.path.join(self._tmp, "drive_c")
        self.temp_dir = os.path.join(self.drive, "windows", "temp")
        os.makedirs(self.temp_dir)
        os.makedirs(os.path.join(self.drive, "ProgramData"))
        self.log_dir = os.path.join(self.drive, "ProgramData", "Quelto Player", "Logs")
        env = {"QO_DRIVE_C": self.drive, "QO_WINREG_FILE": os.path.join(self._tmp, "registry.json")}
        patcher = mock.patch.dict(os.environ, env)
        patcher.start()
        self.addCleanup(patcher.stop)
        self.sleep = mock.patch("time.sleep").start()
        # The module's diagnostic prints go through the host's print; keep them.
        self.printed = []
        mock.patch("builtins.print", lambda *args: self.printed.append(args)).start()
        self.addCleanup(mock.patch.stopall)
        self.addCleanup(shutil.rmtree, self._tmp, True)
        self.assertIsNone(upkit.registry_writer)

    def temp(self, *parts):
        """Host path of a file in C:\\Windows\\Temp."""
        return os.path.join(self.temp_dir, *parts)

    def empty_staging_area(self):
        """Removes all of C:\\Windows\\Temp but the server override file; links as links."""
        for name in os.listdir(self.temp_dir):
            path = self.temp(name)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            elif name != "mivo_player.url":
                os.remove(path)

    def read(self, path, mode="rb"):
        with open(path, mode) as f:
            return f.read()

    def write(self, path, data):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def record_lines(self):
        """All lines of the staging record (header and line ends checked), after checking that
        HKEY_LOCAL_MACHINE holds the SHA-256 of its bytes."""
        data = self.read(self.temp("mz_staging_record.txt"))
        self.assertEqual(get_value(winreg.HKEY_LOCAL_MACHINE, MACHINE_KEY, "StagingRecord"), sha(data))
        lines = data.decode("utf-8").split("\r\n")
        self.assertEqual((lines[0], lines[-1]), (RECORD_HEADER, ""))
        return lines[1:-1]

    def record(self):
        """The staging record's entry lines: its versions and what they stage, without the line
        naming the version installed before them."""
        return [line for line in self.record_lines() if not line.startswith("base ")]

    def log_records(self):
        """(time, text) of every record of the day's logs, line ends as the caller wrote them."""
        records = []
        for path in sorted(glob.glob(os.path.join(self.log_dir, "CPlayer_*.txt"))):
            for stamp, text in _RECORD.findall(self.read(path)):
                records.append((stamp.decode(), text.decode().replace("\r\r\n", "\r\n")))
        return records

    def logs(self):
        return [text for _, text in self.log_records()]

    def clear_logs(self):
        shutil.rmtree(self.log_dir, ignore_errors=True)

    def installed(self, version="1.0.0.0"):
        """The registry of an installed player."""
        set_value(winreg.HKEY_CURRENT_USER, PRODUCT_KEY, "DisplayVersion", version)
        set_value(winreg.HKEY_CURRENT_USER, UNINSTALL_KEY, "DisplayVersion", version)
        set_value(winreg.HKEY_LOCAL_MACHINE, SQM_KEY, "MachineId", "{ABC-123}")


class ServerCase(DriveCase):
    """DriveCase with the test update server, and the override file pointing at it."""

    @classmethod
    def setUpClass(cls):
        cls.server = UpdateServer()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        super().setUp()
        self.server.reset()
        self.installed()
        self.point_at(self.server.base_url)

    def point_at(self, base_url):
        with open(self.temp("mivo_player.url"), "w") as f:
            f.write("# update server\nupdate: " + base_url + "\n")

    def entry(self, version, files, delete=(), **options):
        """A version entry of the answer, with its package built and served."""
        url, digest = self.server.add_package(version, files, **options)
        return {"version": version, "tarFilePath": url, "tarFileHash": digest,
                "deleteFiles": [{"fileName": name} for name in delete]}

    def serve_versions(self, entries, result_code="success"):
        self.server.script(version=self.server.versions_answer(entries, result_code))


class HostOs:
    """The module's os for a test (patch it in as upkit.os): calls of the watched functions are
    recorded as (name, *args), a hook may look at the disk first, and the n-th call of one of them
    may raise; everything else is the real os."""

    def __init__(self, watched, hook=None, fail=None):
        self.calls = []
        self._watched = set(watched)
        self._hook = hook
        self._fail = fail  # (name, n, error)
        self._counts = {}

    def __getattr__(self, name):
        real = getattr(os, name)
        if name not in self._watched:
            return real

        def call(*args, **kwargs):
            self._counts[name] = self._counts.get(name, 0) + 1
            self.calls.append((name,) + args)
            if self._hook:
                self._hook(name, *args)
            if self._fail and self._fail[:2] == (name, self._counts[name]):
                raise self._fail[2]
            return real(*args, **kwargs)

        return call

    def patch(self):
        return mock.patch.object(upkit, "os", self)


def held(names, calls=("remove", "unlink", "rename", "replace")):
    """The module's os with files held open by another program, as Windows keeps them: removing,
    renaming or replacing an entry of one of these names (in any folder) is refused as access
    denied. Patch it in with .patch()."""
    def refuse(name, *args):
        if any(isinstance(arg, str) and os.path.basename(arg) in names for arg in args):
            raise PermissionError(13, "Access is denied")
    return HostOs(calls, hook=refuse)
