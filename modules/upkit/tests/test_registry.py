"""Registry version records, the installed version and the machine identifier,
through the host's winreg."""

import os
import sys
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import upkit_env  # noqa: E402
from upkit_env import (MACHINE_UNINSTALL_KEY, PRODUCT_KEY, SQM_KEY, UNINSTALL_KEY,  # noqa: E402
                       get_value, set_value, upkit, winreg)

HKCU, HKLM = winreg.HKEY_CURRENT_USER, winreg.HKEY_LOCAL_MACHINE


class ReadVersion(upkit_env.DriveCase):
    def test_sources_in_order(self):
        # (product record, machine-wide record, expected)
        cases = [("1.1.3.3", "9.9.9.9", "1.1.3.3"), (None, "9.9.9.9", "9.9.9.9"), (None, None, "")]
        for product, machine, expected in cases:
            with self.subTest(product=product, machine=machine):
                if os.path.exists(os.environ["QO_WINREG_FILE"]):
                    os.remove(os.environ["QO_WINREG_FILE"])
                winreg.CreateKey(HKCU, PRODUCT_KEY)
                winreg.CreateKey(HKLM, MACHINE_UNINSTALL_KEY)
                if product:
                    set_value(HKCU, PRODUCT_KEY, "DisplayVersion", product)
                if machine:
                    set_value(HKLM, MACHINE_UNINSTALL_KEY, "DisplayVersion", machine)
                self.assertEqual(upkit.read_registry_version(), expected)
                self.assertEqual(upkit.get_version(), expected)
        self.assertEqual(self.logs(), [])

    def test_missing_keys(self):
        self.assertEqual(upkit.read_registry_version(), "")
        set_value(HKLM, MACHINE_UNINSTALL_KEY, "DisplayVersion", "9.9.9.9")
        self.assertEqual(upkit.read_registry_version(), "9.9.9.9")
        # get_version lets a failed open of either key through.
        with self.assertRaises(FileNotFoundError):
            upkit.get_version()
        set_value(HKCU, PRODUCT_KEY, "Other", "x")
        winreg.DeleteKey(HKLM, MACHINE_UNINSTALL_KEY)
        with self.assertRaises(FileNotFoundError):
            upkit.get_version()


class WriteVersion(upkit_env.DriveCase):
    def test_writes_only_existing_per_user_keys(self):
        cases = [(upkit.write_registry_version, PRODUCT_KEY, "registry write fail(app): "),
                 (upkit.write_registry_control_panel_version, UNINSTALL_KEY,
                  "registry write fail(uninstall): ")]
        # The installed-programs entry exists only machine-wide: never a fallback for writing.
        set_value(HKLM, MACHINE_UNINSTALL_KEY, "DisplayVersion", "1.0.0.0")
        for write, key, fail in cases:
            with self.subTest(key=key):
                self.clear_logs()
                self.assertIs(write("1.1.3.3"), False)
                self.assertEqual(self.logs(), [fail + "FileNotFoundError"])
                with self.assertRaises(FileNotFoundError):
                    winreg.OpenKey(HKCU, key)
                winreg.CreateKey(HKCU, key)
                self.assertIs(write(version="1.1.3.3"), True)
                self.assertEqual(get_value(HKCU, key, "DisplayVersion"), "1.1.3.3")
                with winreg.OpenKey(HKCU, key) as k:
                    self.assertEqual(winreg.QueryValueEx(k, "DisplayVersion")[1], winreg.REG_SZ)
        self.assertEqual(get_value(HKLM, MACHINE_UNINSTALL_KEY, "DisplayVersion"), "1.0.0.0")

    def test_each_record_is_flushed_after_it_is_written_and_before_its_key_closes(self):
        for write, key in ((upkit.write_registry_version, PRODUCT_KEY),
                           (upkit.write_registry_control_panel_version, UNINSTALL_KEY)):
            with self.subTest(key=key):
                winreg.CreateKey(HKCU, key)
                calls = []

                def watched(name):
                    real = getattr(winreg, name)
                    return lambda handle, *args: (calls.append((name, repr(handle))), real(handle, *args))[1]

                with mock.patch.multiple(winreg, **{n: watched(n) for n in ("SetValueEx", "FlushKey", "CloseKey")}):
                    self.assertIs(write("1.1.3.3"), True)
                opened = calls[0][1]
                self.assertEqual(calls, [("SetValueEx", opened), ("FlushKey", opened), ("CloseKey", opened)])
                self.assertIn(key.lower(), opened.lower())

    def test_a_failed_flush_is_a_failed_write(self):
        winreg.CreateKey(HKCU, PRODUCT_KEY)

        def failing_flush(key):
            raise OSError(5, "Access is denied")

        with mock.patch.object(winreg, "FlushKey", failing_flush):
            self.assertIs(upkit.write_registry_version("1.1.3.3"), False)
        self.assertEqual(self.logs(), ["registry write fail(app): OSError"])

    def test_non_text_version_reaches_the_caller(self):
        winreg.CreateKey(HKCU, PRODUCT_KEY)
        with self.assertRaises(ValueError):
            upkit.write_registry_version(1133)
        self.assertEqual(self.logs(), [])


class DeviceId(upkit_env.DriveCase):
    def test_braces_removed_and_printed_masked(self):
        set_value(HKLM, SQM_KEY, "MachineId", "{ABC-123}")
        self.assertEqual(upkit.get_system_device_id(), "ABC-123")
        self.assertEqual(self.printed[-1], ("device_id : ", upkit._mask_device_id("ABC-123")))
        self.assertNotIn("ABC-123", str(self.printed[-1]))

    def test_missing_value_and_missing_key(self):
        winreg.CreateKey(HKLM, SQM_KEY)
        self.assertEqual(upkit.get_system_device_id(), "")
        winreg.DeleteKey(HKLM, SQM_KEY)
        with self.assertRaises(FileNotFoundError):
            upkit.get_system_device_id()


if __name__ == "__main__":
    unittest.main()
