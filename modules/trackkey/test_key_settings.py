"""The content keys come from build settings: option, key file outside the sources, development keys."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

REPO = os.environ.get("QO_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
CMAKE = os.environ.get("CMAKE", shutil.which("cmake") or "cmake")
KEYS_CMAKE = os.path.join(REPO, "cmake", "keys.cmake")

SCORE = "00112233445566778899aabbccddeeff102132435465768798a9bacbdcedfe0f"
TRACK = "f0e1d2c3b4a5968778695a4b3c2d1e0fffeeddccbbaa99887766554433221100"
DATA = "5a" * 32


def development_key(name):
    with open(KEYS_CMAKE, encoding="utf-8") as source:
        return re.search(rf'set\(qo_dev_key_{name} "([0-9a-f]{{64}})"\)', source.read()).group(1)


def header_bytes(header, macro):
    values = re.search(rf"#define {macro} (.*)", header).group(1).split(", ")
    return bytes(int(value, 16) for value in values)


class KeySettingsTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work)
        self.source = os.path.join(self.work, "src")
        os.mkdir(self.source)
        with open(os.path.join(self.source, "CMakeLists.txt"), "w") as project:
            project.write(f"cmake_minimum_required(VERSION 3.25)\nproject(keys NONE)\ninclude({KEYS_CMAKE})\n")

    def configure(self, *options):
        build = tempfile.mkdtemp(dir=self.work)
        result = subprocess.run([CMAKE, "-S", self.source, "-B", build, *options], capture_output=True, text=True)
        header_path = os.path.join(build, "generated", "keys", "qo_keys.h")
        if result.returncode != 0:
            return result, ""
        with open(header_path, encoding="utf-8") as header:
            return result, header.read()

    def key_file(self, text, folder=None):
        path = tempfile.mktemp(suffix=".keys", dir=folder or self.work)
        with open(path, "w") as file:
            file.write(text)
        return path

    def assert_keys(self, header, score, track, data):
        self.assertEqual(header_bytes(header, "QO_SCORE_KEY_BYTES").hex(), score)
        part_a = header_bytes(header, "QO_TRACK_PART_A_BYTES")
        part_b = header_bytes(header, "QO_TRACK_PART_B_BYTES")
        self.assertEqual(bytes(a ^ b for a, b in zip(part_a, part_b)).hex(), track)
        self.assertNotIn(track, (part_a.hex(), part_b.hex()))
        self.assertEqual(header_bytes(header, "QO_DATA_KEY_BYTES").hex(), data)

    def test_keys_are_taken_from_the_first_setting_present(self):
        dev = {name: development_key(name) for name in ("score", "track", "data")}
        file = self.key_file(f"# studio keys\nscore={SCORE}\n\n  track = {TRACK.upper()}\n")
        cases = [
            ("development keys", [], (dev["score"], dev["track"], dev["data"])),
            ("options", [f"-DQO_SCORE_KEY_HEX={SCORE}", f"-DQO_TRACK_KEY_HEX={TRACK}", f"-DQO_DATA_KEY_HEX={DATA}"],
             (SCORE, TRACK, DATA)),
            ("key file, data key left to development", [f"-DQO_KEY_FILE={file}"], (SCORE, TRACK, dev["data"])),
            ("option beats key file", [f"-DQO_KEY_FILE={file}", f"-DQO_SCORE_KEY_HEX={DATA}"], (DATA, TRACK, dev["data"])),
        ]
        for name, options, (score, track, data) in cases:
            with self.subTest(name):
                result, header = self.configure(*options)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assert_keys(header, score, track, data)

    def test_the_build_log_names_the_origin_never_the_key(self):
        result, _ = self.configure(f"-DQO_SCORE_KEY_HEX={SCORE}")
        self.assertIn("Content key score: QO_SCORE_KEY_HEX", result.stdout)
        self.assertIn("Content key track: development key", result.stdout)
        self.assertNotIn(SCORE, result.stdout + result.stderr)

    def test_bad_settings_stop_the_configuration(self):
        cases = [
            ("short key", [f"-DQO_SCORE_KEY_HEX={SCORE[:-2]}"], "exactly 64 hex digits"),
            ("not hex", [f"-DQO_TRACK_KEY_HEX={'g' * 64}"], "exactly 64 hex digits"),
            ("same score and track key", [f"-DQO_SCORE_KEY_HEX={SCORE}", f"-DQO_TRACK_KEY_HEX={SCORE}"], "must differ"),
            ("missing key file", [f"-DQO_KEY_FILE={os.path.join(self.work, 'none.txt')}"], "not a readable file"),
            ("key file inside the sources", [f"-DQO_KEY_FILE={self.key_file(f'score={SCORE}', self.source)}"],
             "inside the source tree"),
            ("unknown line", [f"-DQO_KEY_FILE={self.key_file('audio=00')}"], "unexpected line"),
            ("bad key in file", [f"-DQO_KEY_FILE={self.key_file('track=abc')}"], "exactly 64 hex digits"),
        ]
        for name, options, message in cases:
            with self.subTest(name):
                result, _ = self.configure(*options)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, " ".join(result.stderr.split()))  # cmake wraps its messages


if __name__ == "__main__":
    unittest.main()
