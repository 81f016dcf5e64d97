"""The player's side of the cycle without Wine: the version-aware update server
and the player's agent answering relayed words with the real upkit."""

import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest
import urllib.request

_HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(_HERE)
sys.path.insert(0, _HERE)
sys.path.insert(0, os.path.join(REPO, "updateserver"))

import packages  # noqa: E402
import update_server  # noqa: E402
from player_agent import answer_to_update  # noqa: E402

CATALOG = [{"version": v, "tarFilePath": f"http://x/{v}.tar", "tarFileHash": "0" * 64,
            "deleteFiles": []} for v in ("1.0.0.1", "1.0.0.2", "1.0.0.10")]


class VersionAnswerTest(unittest.TestCase):

    def test_answers_by_client_version(self):
        cases = [  # client version, versions offered (None: refused as up to date)
            ("1.0.0.0", ["1.0.0.1", "1.0.0.2", "1.0.0.10"]),
            ("1.0.0.1", ["1.0.0.2", "1.0.0.10"]),
            ("1.0.0.9", ["1.0.0.10"]),          # compared as numbers, not as text
            ("1.0.0.10", None),
            ("2.0.0.0", None),
            ("", ["1.0.0.1", "1.0.0.2", "1.0.0.10"]),   # no installed version: everything
            ("Unknown", ["1.0.0.1", "1.0.0.2", "1.0.0.10"]),
        ]
        for client, offered in cases:
            with self.subTest(client=client):
                body = json.dumps({"token": "t", "productCode": "p", "clientVersion": client}).encode()
                answer = update_server.version_answer(CATALOG, body)
                if offered is None:
                    self.assertEqual((answer["resultCode"], answer["errorCode"]), ("fail", "VS020"))
                else:
                    self.assertNotEqual(answer["resultCode"], "fail")
                    self.assertEqual([e["version"] for e in answer["data"]["versions"]], offered)

    def test_unreadable_body_gets_the_whole_catalogue(self):
        answer = update_server.version_answer(CATALOG, b"not json")
        self.assertEqual(len(answer["data"]["versions"]), 3)

    def test_words_for_update_results(self):
        self.assertEqual([answer_to_update(r) for r in (1, 0, -1, -2, 7)],
                         ["required", "latest", "impossible", "failed", "latest"])


class AgentTest(unittest.TestCase):
    """The agent as the test player's relay sees it, on a drive C: of its own."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="e2e-player-side-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.drive = os.path.join(self.tmp, "drive_c")
        os.makedirs(os.path.join(self.drive, "windows", "temp"))
        os.makedirs(os.path.join(self.drive, "ProgramData"))
        self.env = dict(os.environ, QO_DRIVE_C=self.drive,
                        QO_WINREG_FILE=os.path.join(self.tmp, "registry.json"),
                        PYTHONPATH=os.pathsep.join(
                            [os.environ.get("PYTHONPATH", ""), os.path.join(REPO, "playerside"),
                             os.path.join(REPO, "playerside", "hoststubs")]))
        self.root = os.path.join(self.tmp, "packages")
        os.makedirs(self.root)
        self.server = self.start([os.path.join(_HERE, "update_server.py"), "--root", self.root])
        self.base = f"http://127.0.0.1:{self.server.port}"
        self.install("1.0.0.0")
        with open(os.path.join(self.drive, "windows", "temp", "mivo_player.url"), "w") as f:
            f.write("update: " + self.base + "\n")

    def start(self, args):
        proc = subprocess.Popen([sys.executable] + args, env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.addCleanup(self.stop, proc)
        first = proc.stdout.readline().split()
        proc.port = int(first[-1])
        return proc

    @staticmethod
    def stop(proc):
        if proc.poll() is None:
            proc.terminate()
            proc.wait(10)
        proc.stdout.close()

    def install(self, version):
        code = ("import winreg\n"
                "for hive, key, name in ((winreg.HKEY_CURRENT_USER, r'SOFTWARE\\OrvoSoft\\Quelto Player', 'DisplayVersion'),\n"
                "    (winreg.HKEY_CURRENT_USER, r'Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quelto Player', 'DisplayVersion')):\n"
                "    with winreg.CreateKey(hive, key) as k: winreg.SetValueEx(k, name, 0, winreg.REG_SZ, %r)\n"
                "with winreg.CreateKey(winreg.HKEY_LOCAL_MACHINE, r'SOFTWARE\Microsoft\SQMClient') as k:\n"
                "    winreg.SetValueEx(k, 'MachineId', 0, winreg.REG_SZ, '{E2E-1}')\n" % version)
        subprocess.run([sys.executable, "-c", code], env=self.env, check=True)

    def publish(self, versions, break_last=False):
        catalog = []
        for i, version in enumerate(versions):
            path = os.path.join(self.root, version + ".tar")
            digest = packages.build_package(path, version, {
                "Program Files/Quelto Player/bin/engine.dll": version.encode()})
            if break_last and i == len(versions) - 1:
                digest = "0" * 64
            catalog.append({"version": version, "tarFilePath": f"{self.base}/packages/{version}.tar",
                            "tarFileHash": digest, "deleteFiles": [{"fileName": "C:/x/old.txt"}]})
        request = urllib.request.Request(self.base + "/_control/script", method="PUT",
                                         data=json.dumps({"catalog": catalog}).encode())
        urllib.request.urlopen(request, timeout=10).read()

    def ask(self, *words):
        agent = self.start([os.path.join(_HERE, "player_agent.py")])
        answers = []
        with socket.create_connection(("127.0.0.1", agent.port), timeout=60) as link:
            for word in words:
                link.sendall(word.encode())
                answers.append(link.recv(1024).decode())
        return answers

    def temp(self, *parts):
        return os.path.join(self.drive, "windows", "temp", *parts)

    def test_update_then_up_to_date(self):
        self.publish(["1.0.0.1", "1.0.0.2"])
        self.assertEqual(self.ask("update", "doupdate", "update", "noupdate"),
                         ["required", "ok", "latest", "ok"])
        with open(self.temp("mz_versions.txt"), "rb") as f:
            self.assertEqual(f.read(), b"1.0.0.1\r\n1.0.0.2\r\n")
        with open(self.temp("1.0.0.2", "Program Files", "Quelto Player", "bin", "engine.dll"), "rb") as f:
            self.assertEqual(f.read(), b"1.0.0.2")

    def test_failed_download_and_server_gone(self):
        self.publish(["1.0.0.1", "1.0.0.2"], break_last=True)
        self.assertEqual(self.ask("update", "doupdate"), ["required", "fail"])
        self.assertTrue(os.path.isdir(self.temp("1.0.0.1")))
        self.assertTrue(os.path.isfile(self.temp("1.0.0.2.tar")))
        self.stop(self.server)
        self.assertEqual(self.ask("update", "noupdate", "hello"), ["failed", "ok", "unknown"])


if __name__ == "__main__":
    unittest.main()
