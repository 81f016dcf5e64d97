"""The address override build setting: a build that reads
C:\\Windows\\Temp\\mivo_player.url and one that never looks at it.
QO_TEST_URL_OVERRIDE ("on" or "off") says which build is on the path."""

import ast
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

    def test_docstrings_and_stub_speak_of_the_file_only_in_a_build_that_reads_it(self):
        functions = [name for name in dir(upkit) if callable(getattr(upkit, name)) and getattr(upkit, name).__doc__]
        naming = [name for name in functions
                  if "mivo_player.url" in upkit.__dict__[name].__doc__ or "override" in upkit.__dict__[name].__doc__]
        if READS_OVERRIDE:
            self.assertIn("mivo_player.url", upkit.get_update_url.__doc__)
            self.assertIn("do_update", naming)
        else:
            self.assertEqual(naming, [])
        stub = os.path.join(os.path.dirname(upkit.__file__), "upkit.pyi")
        if os.path.exists(stub):  # the extra test build made beside a shipping build with the setting on has none
            with open(stub) as f:
                tree = ast.parse(f.read())
            stub_docs = {node.name: ast.get_docstring(node) for node in tree.body if isinstance(node, ast.FunctionDef)}
            for name in ("get_update_url", "get_update_token_url", "get_update_token", "get_update_version",
                         "do_update"):
                self.assertEqual(stub_docs[name], upkit.__dict__[name].__doc__.split("\n\n", 1)[1].strip(), name)


if __name__ == "__main__":
    unittest.main()
