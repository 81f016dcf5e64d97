"""End-to-end: the launcher, the player (test double relaying to the real upkit),
the updater and the update server run one whole update cycle in a Wine prefix
of their own, headless; then the two failure variants.

Run: python3 e2e/test_cycle.py --out BUILD [--work DIR] [-v]
     (BUILD holds bin/ with the Windows programs, python/ with the modules and python-test/
     with the test build of upkit, which reads the server address override)
"""

import argparse
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cycle  # noqa: E402
import release  # noqa: E402
from cycle import DATA, INSTALL, TEMP, VERSION_RECORDS, wait_until  # noqa: E402

OUT = None
WORK = None
# Waits are generous: Wine on a busy two-core machine is slow, and a hung step
# must still end well inside CTest's time-out so that the clean-up runs.
BOX_WAIT = 120
CYCLE_WAIT = 180

QUESTION = "Do you want to update? \r\n It will take several minitues"
FAILED_NOTICE = "An error occurred while checking for updates."
TEMPORARY_FAILURE = "Temporary update failed. \r\nStart Play!!"


def in_order(lines, expected):
    """Index of the first expected text not found (as part of a line) after the previous one,
    or None when all appear in order."""
    pos = 0
    for i, text in enumerate(expected):
        while pos < len(lines) and text not in lines[pos]:
            pos += 1
        if pos == len(lines):
            return i
        pos += 1
    return None


class CycleCase(unittest.TestCase):
    """Each test: a clean product in the sandbox's prefix, a fresh Wine session, a fresh
    server and agent; everything ended again afterwards."""

    @classmethod
    def setUpClass(cls):
        cls.sandbox = cycle.Sandbox(OUT, WORK)
        cycle.on_termination_close(cls.sandbox)
        seconds = cls.sandbox.make_prefix()
        print(f"\n[e2e] prefix ready in {seconds:.1f} s", flush=True)

    @classmethod
    def tearDownClass(cls):
        cls.sandbox.close()

    def setUp(self):
        self.started = time.monotonic()
        sb = self.sandbox
        sb.close()
        self.addCleanup(self._end)
        sb.reset_product()
        sb.wait_player_port_free()
        sb.start_session()
        sb.start_server()
        self.versions = release.published_versions(sb.bin)

    def _end(self):
        self.sandbox.close()
        left = self.sandbox.leftovers()
        print(f"[e2e] {self.id().split('.')[-1]}: {time.monotonic() - self.started:.1f} s", flush=True)
        self.assertEqual(left, [], "processes left running")

    def install(self, **ini):
        sb = self.sandbox
        sb.start_agent()
        sb.install(release.BASE_VERSION, release.INSTALLED_PROGRAM_FILES,
                   release.INSTALLED_DATA_FILES, sb.player_ini(**ini))
        sb.point_player_at(sb.base_url)

    def publish_all(self, break_second_hash=False):
        for version, files, delete in self.versions:
            self.sandbox.publish(version, files, delete,
                                 break_hash=break_second_hash and version == release.SECOND)

    def run_launcher(self, *buttons):
        """Starts the launcher, answers its boxes in turn; the boxes' texts."""
        sb = self.sandbox
        sb.start_launcher()
        texts = []
        for button in buttons:
            texts.append(sb.box_text(sb.answer_box(button), BOX_WAIT + 10))
        return texts

    def assert_log_order(self, program, expected):
        lines = self.sandbox.log_texts(program)
        missing = in_order(lines, expected)
        if missing is not None:
            self.fail(f"{program} log: {expected[missing]!r} not found after "
                      f"{expected[missing - 1] if missing else 'the start'!r}\n" + "\n".join(lines))

    def assert_player_runs(self):
        players = self.sandbox.running("MivoPlayer.exe")
        self.assertTrue(players, "the player is not running")

    def wine_versions(self):
        return [self.sandbox.wine_registry_version(key) for key in VERSION_RECORDS]

    def player_events(self):
        path = self.sandbox.host_path(INSTALL + r"\testplayer.log")
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()

    def staging_left(self):
        """What an applied update must not leave in C:\\Windows\\Temp: archives, deletion
        lists, the versions file, and any file below a version folder."""
        sb = self.sandbox
        left = [n for n in sb.temp_entries()
                if n.endswith(".tar") or n.lower() == "mz_versions.txt"
                or (n.startswith("mz_") and n.endswith("_deletes.txt"))]
        for version in (release.FIRST, release.SECOND):
            for folder, _, files in os.walk(sb.host_path(TEMP + "\\" + version)):
                left += [os.path.join(folder, f) for f in files]
        return left

    def empty_staging_folders(self):
        """Version folders still there, though empty: the updater removes a folder only when
        a moved file was the last one directly in it, never the parents (noted, not failed)."""
        sb = self.sandbox
        return [v for v in (release.FIRST, release.SECOND) if sb.exists(TEMP + "\\" + v)]


class UpdateCycleTest(CycleCase):

    def test_whole_cycle_installs_both_versions_and_restarts(self):
        sb = self.sandbox
        self.install()
        self.publish_all()
        self.assertEqual(self.wine_versions(), [release.BASE_VERSION] * 2)

        [question] = self.run_launcher("yes")
        self.assertEqual(question, QUESTION)
        # The restarted launcher asks again, gets no update and leaves the player running.
        wait_until("the second 'update' answer",
                   lambda: len([a for a in sb.agent_answers() if a[0] == "update"]) >= 2, CYCLE_WAIT)
        sb.wait_launcher_gone(CYCLE_WAIT)
        self.assertEqual(sb.agent_answers(),
                         [("update", "required"), ("doupdate", "ok"), ("update", "latest")])
        self.assertFalse(sb.running("Patchrun.exe"))
        self.assert_player_runs()

        # Published files in both folders, markers stripped, the last version winning.
        for path, data in release.expected_installed(self.versions).items():
            with self.subTest(installed=path):
                self.assertEqual(sb.read(path), data)
        for path in release.RETIRED_FILES:
            with self.subTest(retired=path):
                self.assertFalse(sb.exists(path))
        self.assertEqual(sb.read(INSTALL + r"\qolauncher.exe")[:2], b"MZ")
        self.assertEqual(self.staging_left(), [])
        empty = self.empty_staging_folders()
        if empty:
            print(f"[e2e] note: emptied version folders left in C:\\Windows\\Temp: {empty}", flush=True)
        self.assertFalse(sb.exists(TEMP + r"\1.0.0.1_backup"))

        # The updater that ran is the one staged with the last version (the launcher found
        # the module's copy and started it); it also replaced the installed one.
        self.assertTrue(release.carries_tag(sb.read(TEMP + r"\Patchrun.exe"), release.SECOND))
        self.assertTrue(release.carries_tag(sb.read(INSTALL + r"\Patchrun.exe"), release.SECOND))
        # The updated player (the published program) was started by the restarted launcher.
        self.assertTrue(release.carries_tag(sb.read(INSTALL + r"\MivoPlayer.exe"), release.SECOND))
        starts = [line.split()[0] for line in self.player_events() if line.endswith(" started")]
        self.assertEqual(len(set(starts)), 2, self.player_events())

        self.assertEqual(self.wine_versions(), [release.SECOND] * 2)
        self.assertEqual([sb.player_registry_version(k) for k in VERSION_RECORDS], [release.SECOND] * 2)
        asked = [r["body"] for r in sb.server_requests() if r["path"] == "/apis/version"]
        self.assertIn('"clientVersion": "1.0.0.2"', asked[-1])

        self.assert_log_order("Launcher", [
            "========== Start QueltoLauncher ===============",
            "========== 1.0.0.0 ===============",
            "[TX] update", "[RX] required",
            r"[Query]  START => C:\Windows\Temp", "[Query] .... END",
            "[TX] doupdate", "[RX] ok",
            r"Try Copy Patchrun.exe to C:\Windows\Temp", " - Already file is exist!!",
            "Create Process Success ...",
            "========== Start QueltoLauncher ===============",
            "========== 1.0.0.2 ===============",
            "[TX] update", "[RX] latest",
        ])
        self.assert_log_order("Updater", [
            "========== Start QOUpdater ===============",
            "Current Version : 1.0.0.2",
            "Update Version : 1.0.0.1", "Update Version : 1.0.0.2", " Number of files : 8",
            "delete [" + release.RETIRED_BY[release.FIRST] + "]",
            r"[Updater] DataDir(C:\Windows\Temp\1.0.0.1\ProgramData\Quelto Player) .... start!!",
            r"[Updater] ProgramDir(C:\Windows\Temp\1.0.0.1\Program Files\Quelto Player) .... end!!",
            "delete [" + release.RETIRED_BY[release.SECOND] + "]",
            r"[Updater] DataDir(C:\Windows\Temp\1.0.0.2\ProgramData\Quelto Player) .... start!!",
            r"[Updater] ProgramDir(C:\Windows\Temp\1.0.0.2\Program Files\Quelto Player) .... end!!",
        ])
        self.assert_log_order("CPlayer", [
            "get_update_version", "current version : 1.0.0.0",
            "parse_update_version ... OK (2)", "hash compair success !!", "tar extract success!!",
            "hash compair success !!", "tar extract success!!", "copy Patchrun to C:\\Windows\\Temp",
            "parse_update_version ... OK (2)", "do update .... ok",
            "get_update_version", "current version : 1.0.0.2", '"errorCode": "VS020"',
        ])


class FailureVariantsTest(CycleCase):

    def test_server_down_gives_the_failed_notice_and_the_player_runs_on(self):
        sb = self.sandbox
        self.install()
        sb.stop_server()  # its port now refuses connections

        [notice] = self.run_launcher("ok")
        self.assertIn(FAILED_NOTICE, notice)
        sb.wait_launcher_gone(CYCLE_WAIT)
        self.assertEqual(sb.agent_answers(), [("update", "failed"), ("noupdate", "ok")])
        self.assert_player_runs()
        self.assertEqual(self.wine_versions(), [release.BASE_VERSION] * 2)
        self.assertFalse(sb.exists(TEMP + r"\mz_versions.txt"))
        self.assertEqual(sb.read(INSTALL + r"\legacy.dll"), release.INSTALLED_PROGRAM_FILES["legacy.dll"])
        self.assert_log_order("Launcher", ["[TX] update", "[RX] failed", "[TX] noupdate",
                                           "update query failed"])
        self.assert_log_order("CPlayer", ["get_update_version", "get_update_token fail: ",
                                          "update token empty -> failed"])

    def test_bad_hash_of_the_second_package_and_the_next_start(self):
        sb = self.sandbox
        self.install()
        self.publish_all(break_second_hash=True)

        question, failure = self.run_launcher("yes", "ok")
        self.assertEqual(question, QUESTION)
        self.assertEqual(failure, TEMPORARY_FAILURE)
        sb.wait_launcher_gone(CYCLE_WAIT)
        self.assertEqual(sb.agent_answers(), [("update", "required"), ("doupdate", "fail")])
        self.assert_player_runs()
        # The first version stays staged, the failing archive is kept, nothing was installed.
        self.assertTrue(os.path.isdir(sb.host_path(TEMP + r"\1.0.0.1")))
        self.assertTrue(sb.exists(TEMP + r"\1.0.0.2.tar"))
        self.assertEqual(sb.read(TEMP + r"\mz_versions.txt"), b"1.0.0.1\r\n")
        self.assertEqual(sb.read(INSTALL + r"\legacy.dll"), release.INSTALLED_PROGRAM_FILES["legacy.dll"])
        self.assertFalse(sb.exists(DATA + r"\music\song1.qosnd"))
        self.assert_log_order("CPlayer", ["tar extract success!!", "do update .... NOK"])

        # Next start: the staging record vouches for the first version, which the registry names
        # already: it is installed before anything else, then the update is offered again.
        question, failure = self.run_launcher("yes", "ok")
        self.assertEqual(failure, TEMPORARY_FAILURE)
        sb.wait_launcher_gone(CYCLE_WAIT)
        self.assertFalse(sb.exists(INSTALL + r"\legacy.dll"))
        self.assertEqual(sb.read(DATA + r"\music\song1.qosnd"), b"song 1 of 1.0.0.1\n")
        self.assertEqual(sb.read(INSTALL + r"\bin\engine.dll"), b"engine 1.0.0.1\n")
        self.assert_player_runs()
        self.assert_log_order("Launcher", [
            "[RX] required", "[TX] doupdate", "[RX] fail",
            "========== Start QueltoLauncher ===============",
            "Unfinished update (1.0.0.1): resuming it (1/3)",
            "========== Start QueltoLauncher ===============", "[TX] doupdate", "[RX] fail",
        ])


def main():
    global OUT, WORK
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="build output root (bin/, python/, python-test/)")
    parser.add_argument("--work", help="the sandbox folder (default: OUT/e2e)")
    args, rest = parser.parse_known_args()
    cycle.isolate_network()
    OUT = args.out
    WORK = args.work or os.path.join(args.out, "e2e")
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
