"""The player's side for tests and the demo: log masking, the winreg stand-in
and the psutil start-up hook."""

import os
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

import psutil
import winreg
from src import log_mask


class LogMask(unittest.TestCase):
    def test_registered_values_and_urls(self):
        log_mask.register_secret("tok-ABC")
        log_mask.register_secret("tok-ABC-long")
        log_mask.register_device_id("DEV-42")
        log_mask.register_secret("")
        log_mask.register_secret(None)
        cases = [
            ('{"token": "tok-ABC", "x": 1}', '{"token": "***", "x": 1}'),
            ("a tok-ABC-long b", "a *** b"),
            ("id DEV-42 and DEV-42", "id <device-id> and <device-id>"),
            ("get http://h.test:8080/p/q.tar?sig=tok", "get http://h.test:8080"),
            ('"https://u.test/a/b", next', '"https://u.test", next'),
            ("nothing to hide: 1.1.3.3", "nothing to hide: 1.1.3.3"),
            ("", ""),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(log_mask.mask_sensitive(text), expected)
        for value in (None, 5, b"tok-ABC", ["tok-ABC"]):
            self.assertIs(log_mask.mask_sensitive(value), value)

    def test_single_value_masks(self):
        self.assertEqual(log_mask.mask_secret("abc"), "***")
        self.assertEqual(log_mask.mask_secret(""), "")
        self.assertEqual(log_mask.mask_device_id("d"), "<device-id>")
        self.assertEqual(log_mask.mask_url("https://h.test/x/y?z"), "https://h.test")
        self.assertIsNone(log_mask.mask_url(None))


class WinregStandIn(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.mkdtemp(prefix="winreg-test-")
        patcher = mock.patch.dict(os.environ, {"QO_WINREG_FILE": os.path.join(tmp, "reg.json")})
        patcher.start()
        self.addCleanup(patcher.stop)
        self.addCleanup(__import__("shutil").rmtree, tmp, True)

    def test_missing_key_and_value_are_error_2(self):
        with self.assertRaises(FileNotFoundError) as caught:
            winreg.OpenKey(winreg.HKEY_CURRENT_USER, r"SOFTWARE\Nope", 0, winreg.KEY_READ)
        self.assertEqual(caught.exception.errno, 2)
        with winreg.CreateKey(winreg.HKEY_CURRENT_USER, r"SOFTWARE\Yes") as key:
            with self.assertRaises(FileNotFoundError):
                winreg.QueryValueEx(key, "Missing")

    def test_names_ignore_case_and_access_is_checked(self):
        with winreg.CreateKey(winreg.HKEY_CURRENT_USER, r"Software\OrvoSoft\Quelto Player") as k:
            winreg.SetValueEx(k, "DisplayVersion", 0, winreg.REG_SZ, "1.1.3.3")
        hive = winreg.ConnectRegistry(None, winreg.HKEY_CURRENT_USER)
        key = winreg.OpenKey(hive, r"SOFTWARE\ORVOSOFT\quelto player", reserved=0,
                             access=winreg.KEY_QUERY_VALUE)
        self.assertEqual(winreg.QueryValueEx(key, "displayversion"), ("1.1.3.3", winreg.REG_SZ))
        with self.assertRaises(PermissionError):
            winreg.SetValueEx(key, "DisplayVersion", 0, winreg.REG_SZ, "2")
        winreg.CloseKey(key)
        with self.assertRaises(OSError):
            winreg.QueryValueEx(key, "DisplayVersion")
        with self.assertRaises(ValueError):
            winreg.SetValueEx(winreg.CreateKey(winreg.HKEY_CURRENT_USER, "x"), "v", 0,
                              winreg.REG_SZ, 5)
        # Hives are apart.
        with self.assertRaises(FileNotFoundError):
            winreg.OpenKey(winreg.HKEY_LOCAL_MACHINE, r"Software\OrvoSoft")

    def test_separate_processes_share_the_registry(self):
        code = ("import winreg\n"
                "k = winreg.CreateKey(winreg.HKEY_LOCAL_MACHINE, r'SOFTWARE\\Microsoft\\SQMClient')\n"
                "winreg.SetValueEx(k, 'MachineId', 0, winreg.REG_SZ, '{X-1}')\n")
        subprocess.run([sys.executable, "-c", code], check=True, env=os.environ.copy())
        with winreg.OpenKey(winreg.HKEY_LOCAL_MACHINE, r"SOFTWARE\Microsoft\SQMClient") as key:
            self.assertEqual(winreg.QueryValueEx(key, "MachineId")[0], "{X-1}")

    def test_unset_file_is_a_clear_error(self):
        with mock.patch.dict(os.environ):
            del os.environ["QO_WINREG_FILE"]
            with self.assertRaisesRegex(RuntimeError, "QO_WINREG_FILE"):
                winreg.CreateKey(winreg.HKEY_CURRENT_USER, "x")


class Psutil(unittest.TestCase):
    def test_found_without_shadowing_the_interpreter_packages(self):
        self.assertTrue(psutil.__file__.startswith("/usr/lib/python3/dist-packages/"))
        self.assertIn(os.getpid(), psutil.pids())
        import requests
        self.assertNotIn("/usr/lib/python3/dist-packages", requests.__file__)
        self.assertNotIn("/usr/lib/python3/dist-packages", sys.path)


if __name__ == "__main__":
    unittest.main()
