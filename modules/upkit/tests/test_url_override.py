"""The address override build setting: a build that reads
C:\\Windows\\Temp\\mivo_player.url and one that never looks at it.
QO_TEST_URL_OVERRIDE ("on" or "off") says which build is on the path."""

import os
import sys
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import upkit_env  # noqa: E402
from upkit_env import upkit  # noqa: E402
import requests  # noqa: E402

READS_OVERRIDE = os.environ["QO_TEST_URL_OVERRIDE"] == "on"
BUILT_IN = os.environ["QO_TEST_BASE_URL"]
OVERRIDE = "http://127.0.0.1:9/elsewhere"


class AddressOverrideSetting(upkit_env.DriveCase):
    def setUp(self):
        super().setUp()
        self.write(self.temp("mivo_player.url"), f"update: {OVERRIDE}\n".encode())
        self.expected = OVERRIDE if READS_OVERRIDE else BUILT_IN

    def test_addresses_follow_the_setting(self):
        self.assertEqual(upkit.get_update_url(), self.expected)
        self.assertEqual(upkit.get_update_token_url(), self.expected + "/apis/token")

    def test_the_update_request_goes_to_the_address_of_the_setting(self):
        self.installed()
        asked = []

        def refuse(url, **kwargs):
            asked.append(url)
            raise requests.exceptions.ConnectionError()

        with mock.patch("requests.put", refuse), mock.patch("requests.get", refuse):
            self.assertIs(upkit.do_update(), False)
        self.assertEqual(asked, [self.expected + "/apis/token"])

    def test_an_undecodable_file_matters_only_to_a_build_that_reads_it(self):
        self.write(self.temp("mivo_player.url"), b"update: http://\xff\xfe\n")
        if READS_OVERRIDE:
            with self.assertRaises(UnicodeDecodeError):
                upkit.get_update_url()
        else:
            self.assertEqual(upkit.get_update_url(), BUILT_IN)


if __name__ == "__main__":
    unittest.main()
