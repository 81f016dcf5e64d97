"""Server address, token and version requests against the real test server."""

import json
import os
import socket
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import upkit_env  # noqa: E402
from upkit_env import SQM_KEY, upkit, winreg  # noqa: E402
from src.log_mask import mask_url  # noqa: E402

BUILT_IN = os.environ.get("QO_TEST_BASE_URL", "https://update.example.com")


def closed_port_url():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return f"http://127.0.0.1:{s.getsockname()[1]}"


class OverrideFile(upkit_env.DriveCase):
    def write_override(self, text):
        self.write(self.temp("mivo_player.url"), text.encode())

    def test_no_file_gives_the_built_in_address(self):
        self.assertEqual(upkit.get_update_url(), BUILT_IN)
        self.assertEqual(self.logs(), ["update_url: " + BUILT_IN])
        self.assertTrue(BUILT_IN.startswith("https://"))

    def test_override_lines(self):
        cases = [
            ("update: http://a.test\r\nupdate: http://b.test\r\n", "http://b.test"),
            ("update: the server is at https://c.test/x\n", "https://c.test/x"),
            ("update: no address here\n", BUILT_IN),
            ("https://d.test\n", BUILT_IN),
            ("update: http://e.test/\nnoise\n", "http://e.test/"),
            # Read in pieces of 256: the tag and the address land in different pieces.
            ("update:" + "x" * 260 + "http://f.test\n", BUILT_IN),
            ("update:" + "x" * 200 + " http://g.test\n", "http://g.test"),
        ]
        for text, expected in cases:
            with self.subTest(text=text[:40]):
                self.write_override(text)
                self.clear_logs()
                self.assertEqual(upkit.get_update_url(), expected)
                # The player's masking cuts logged URLs to scheme and host.
                self.assertEqual(self.logs(), ["update_url: " + mask_url(expected)])
                self.clear_logs()
                self.assertEqual(upkit.get_update_token_url(), expected + "/apis/token")
                self.assertEqual(self.logs(), ["update_token_url: " + mask_url(expected)])

    def test_undecodable_override_file_reaches_the_caller(self):
        self.write(self.temp("mivo_player.url"), b"update: http://\xff\xfe\n")
        with self.assertRaises(UnicodeDecodeError):
            upkit.get_update_url()
        with self.assertRaises(UnicodeDecodeError):
            upkit.get_update_token()


class Token(upkit_env.ServerCase):
    def test_answers(self):
        good = {"data": {"token": "tok-500"}}
        cases = [
            ({"status": 500, "json": good}, "tok-500", None),
            ({"status": 200, "json": {"data": {"token": ""}}}, "", "get_update_token fail: empty token"),
            ({"status": 200, "json": {"data": {"token": 42}}}, "", "get_update_token fail: empty token"),
            ({"status": 200, "json": {"data": {}}}, "", "get_update_token fail: KeyError"),
            ({"status": 200, "json": ["data"]}, "", "get_update_token fail: TypeError"),
            ({"status": 200, "body": "<html>busy</html>"}, "",
             "get_update_token fail: JSONDecodeError"),
            ({"drop": True}, "", "get_update_token fail: ConnectionError"),
        ]
        for answer, token, line in cases:
            with self.subTest(answer=answer):
                self.server.script(token=answer)
                self.clear_logs()
                self.assertEqual(upkit.get_update_token(), token)
                self.assertEqual(self.logs()[-1], line or "update_url: " + self.server.base_url)

    def test_slow_answer_times_out(self):
        self.server.script(token={"status": 200, "json": {"data": {"token": "late"}}, "delay": 6})
        self.assertEqual(upkit.get_update_token(), "")
        self.assertEqual(self.logs()[-1], "get_update_token fail: ReadTimeout")

    def test_no_server(self):
        self.point_at(closed_port_url())
        self.assertEqual(upkit.get_update_token(), "")
        self.assertEqual(self.logs()[-1], "get_update_token fail: ConnectionError")

    def test_device_id_in_the_request(self):
        cases = [("{ABC-123}", "ABC-123"), ("{{x}}-{y}", "x-y"), (None, "")]
        for stored, sent in cases:
            with self.subTest(stored=stored):
                self.server.reset()
                with winreg.CreateKey(winreg.HKEY_LOCAL_MACHINE, SQM_KEY) as key:
                    if stored is None:
                        winreg.DeleteValue(key, "MachineId")
                    else:
                        winreg.SetValueEx(key, "MachineId", 0, winreg.REG_SZ, stored)
                self.assertEqual(upkit.get_update_token(), "test-token-1")
                body = json.loads(self.server.requests()[0]["body"])
                self.assertEqual(body["clientHash"], sent)

    def test_missing_machine_key_is_a_token_failure(self):
        winreg.DeleteKey(winreg.HKEY_LOCAL_MACHINE, SQM_KEY)
        self.assertEqual(upkit.get_update_token(), "")
        self.assertEqual(self.logs()[-1], "get_update_token fail: FileNotFoundError")
        self.assertEqual(self.server.requests(), [])


class VersionRequest(upkit_env.ServerCase):
    def test_result_codes(self):
        fail = {"resultCode": "fail"}
        cases = [
            ({"status": 200, "json": {"resultCode": "success", "data": {"versions": []}}}, 1, None),
            ({"status": 200, "json": dict(fail, errorCode="VS020")}, 0, None),
            ({"status": 200, "json": dict(fail, errorCode="VS046")}, -1, None),
            ({"status": 200, "json": dict(fail, errorCode="VS999")}, -2, None),
            ({"status": 200, "json": fail}, -2, "version response parse fail: KeyError"),
            ({"status": 200, "json": {"data": {}}}, -2, "version response parse fail: KeyError"),
            ({"status": 200, "body": "maintenance"}, -2,
             "version response parse fail: JSONDecodeError"),
            ({"status": 404, "json": {"resultCode": "success"}}, -2, "version response code: 404"),
            ({"drop": True}, -2, "requests exception"),
        ]
        for answer, result, line in cases:
            with self.subTest(answer=answer):
                self.server.script(version=answer)
                self.clear_logs()
                self.assertEqual(upkit.get_update_version(), result)
                self.assertEqual(upkit.check_update(), result)
                if line:
                    self.assertIn(line, self.logs())

    def test_log_lines_of_an_accepted_request(self):
        answer = {"resultCode": "success", "data": {"versions": []}}
        self.server.script(version={"status": 200, "json": answer})
        self.assertEqual(upkit.get_update_version(), 1)
        url_line = "update_url: " + self.server.base_url
        body = ('{"token": "***", "productCode": "5c0e2a9d-7b31-4f86-9e24-d1a6b3f807c5", '
                '"clientVersion": "1.0.0.0"}')
        self.assertEqual(self.logs(), [
            "get_update_version\r\n", url_line, url_line, "get_update_url\r\n",
            "  : get_update_url\r\n", "token : ***\r\n", "current version : 1.0.0.0\r\n",
            " >>>>\r\n", body, json.dumps(answer)])
        self.assertIn(("[send_body] :", body), self.printed)

    def test_token_failure(self):
        self.server.script(token={"status": 200, "json": {}})
        self.assertEqual(upkit.get_update_version(), -2)
        self.assertEqual(self.logs()[-2:], ["get_update_token fail: KeyError",
                                            "update token empty -> failed"])
        self.clear_logs()
        self.assertIs(upkit.do_update(), False)
        self.assertEqual(self.logs()[-1], "update token empty -> fail")

    def test_no_server(self):
        self.point_at(closed_port_url())
        self.assertEqual(upkit.get_update_version(), -2)
        self.assertEqual(self.logs()[-2:], ["get_update_token fail: ConnectionError",
                                            "update token empty -> failed"])
        self.clear_logs()
        self.assertIs(upkit.do_update(), False)
        self.assertEqual(self.logs()[-2:], ["get_update_token fail: ConnectionError",
                                            "update token empty -> fail"])

    def test_trailing_slash_doubles_the_path(self):
        self.point_at(self.server.base_url + "/")
        upkit.get_update_version()
        self.assertEqual([r["path"] for r in self.server.requests()],
                         ["//apis/token", "//apis/version"])

    def test_do_update_failures(self):
        cases = [
            ({"status": 404, "json": {}}, "update response code: 404"),
            ({"status": 200, "body": "x"}, "update response parse fail: JSONDecodeError"),
            ({"status": 200, "json": {"data": {}}}, "update response parse fail: KeyError"),
            ({"status": 200, "json": {"resultCode": "ok", "data": {}}},
             "parse_update_version exception: KeyError"),
            ({"drop": True}, "requests exception"),
        ]
        for answer, line in cases:
            with self.subTest(answer=answer):
                self.server.script(version=answer)
                self.clear_logs()
                self.assertIs(upkit.do_update(), False)
                self.assertEqual(self.logs()[-1], line)

    def test_check_update_looks_up_get_update_version_at_call_time(self):
        original = upkit.get_update_version
        upkit.get_update_version = lambda: 7
        try:
            self.assertEqual(upkit.check_update(), 7)
        finally:
            upkit.get_update_version = original


if __name__ == "__main__":
    unittest.main()
