#!/usr/bin/env python3
"""A release build (QO_RELEASE=ON) configures only what ships, and only with the studio's own
settings; <build>/sign-program signs the way the settings say. Both trees are configured, nothing
is built: a tiny program compiled here stands in for the programs."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CMAKE = os.environ.get("CMAKE", shutil.which("cmake") or "cmake")
TOOLCHAIN = os.path.join(REPO, "cmake", "mingw-w64.cmake")
STAND_IN = os.path.join(REPO, "tools", "tests", "sign_stand_in.py")

SHIPPING = {"host": {"upkit", "scorelock", "scoreopen", "trackkey"},
            "win": {"qolauncher", "Patchrun", "stagerecord"}}
# Test programs, test builds and fixtures, as the trees with tests name them.
NOT_SHIPPED = {"host": {"upkit_test_build", "upkit_short_limits", "upkit_url_override_off", "upkit_rules_test",
                        "common_rules_test", "updater_rules_test"},
               "win": {"testplayer", "qo_recorder", "Patchrun_steps", "qolauncher_quickwatch", "msgbox_helper",
                       "qo_sleeper", "testplayer_publisher_fixtures", "updater_wine_test", "common_win_test"}}


def flat(text):
    return " ".join(text.split())  # cmake wraps its messages


class ReleaseBuildTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="qo-release-")
        work = cls.work
        # The build tree's own test certificates (the test publisher, its root), and a studio's.
        cls.test_certs = os.path.join(work, "test_certs")
        subprocess.run(["python3", os.path.join(REPO, "tools", "test_certificates.py"), cls.test_certs], check=True)
        cls.studio_cert, cls.studio_key = os.path.join(work, "studio.crt.pem"), os.path.join(work, "studio.key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30",
                        "-subj", "/CN=Studio Player/O=Studio Games Ltd", "-addext", "extendedKeyUsage=codeSigning",
                        "-keyout", cls.studio_key, "-out", cls.studio_cert], check=True, capture_output=True)
        cls.keys = os.path.join(work, "keys.txt")
        with open(cls.keys, "w") as keys:
            keys.write("score=" + "1a" * 32 + "\ntrack=" + "2b" * 32 + "\ndata=" + "3c" * 32 + "\n")
        cls.score_only_keys = os.path.join(work, "score_only.txt")
        with open(cls.score_only_keys, "w") as keys:
            keys.write("score=" + "1a" * 32 + "\n")
        source = os.path.join(work, "tiny.c")
        with open(source, "w") as tiny:
            tiny.write("int main(void) { return 0; }\n")
        cls.tiny = os.path.join(work, "tiny.exe")
        subprocess.run(["x86_64-w64-mingw32-gcc-posix", "-o", cls.tiny, source], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def certificate_options(self, stem):
        return [f"-DQO_SIGN_CERT={self.test_certs}/{stem}.crt.pem", f"-DQO_SIGN_KEY={self.test_certs}/{stem}.key.pem"]

    def studio(self, tree):
        if tree == "host":
            return [f"-DQO_KEY_FILE={self.keys}", "-DQO_UPDATE_BASE_URL=https://updates.studio.test"]
        return [f"-DQO_SIGN_CERT={self.studio_cert}", f"-DQO_SIGN_KEY={self.studio_key}",
                "-DQO_SIGN_TIMESTAMP_URL=http://timestamp.studio.test", "-DQO_SUPPORT_EMAIL=support@studio.test"]

    def configure(self, tree, *options):
        build = tempfile.mkdtemp(dir=self.work)
        command = [CMAKE, "-S", REPO, "-B", build, f"-DQO_OUT={build}/out", *options]
        if tree == "win":
            command.append(f"-DCMAKE_TOOLCHAIN_FILE={TOOLCHAIN}")
        result = subprocess.run(command, capture_output=True, text=True)
        return result, build

    def sign_and_verify(self, build, ca):
        program = os.path.join(build, "program.exe")
        shutil.copy(self.tiny, program)
        self.assertFalse(self.verifies(program, ca), "the copy is signed before sign-program ran")
        result = subprocess.run([os.path.join(build, "sign-program"), program], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(self.verifies(program, ca), "sign-program left the program without a valid signature")
        return program

    @staticmethod
    def verifies(program, ca):
        return subprocess.run(["osslsigncode", "verify", "-CAfile", ca, "-in", program],
                              capture_output=True).returncode == 0

    def test_without_the_studio_settings_a_release_names_each_one_missing(self):
        dev_key = "the development {} key"
        cases = [
            ("host tree, nothing set", "host", [],
             [dev_key.format("score"), dev_key.format("track"), dev_key.format("data"), "QO_UPDATE_BASE_URL is"]),
            ("host tree, one key and an example address", "host",
             [f"-DQO_KEY_FILE={self.score_only_keys}", "-DQO_UPDATE_BASE_URL=https://cdn.example.org/player"],
             [dev_key.format("track"), dev_key.format("data"), "QO_UPDATE_BASE_URL is"]),
            ("Windows tree, nothing set", "win", [],
             ["no studio certificate", "no timestamp server", "QO_SUPPORT_EMAIL is"]),
            ("Windows tree, the test publisher's certificate", "win",
             self.certificate_options("test_publisher") + ["-DQO_SIGN_TIMESTAMP_URL=http://timestamp.studio.test",
                                                 "-DQO_SUPPORT_EMAIL=support@studio.test"],
             ["is a test certificate"]),
        ]
        every = {dev_key.format(name) for name in ("score", "track", "data")} | {
            "QO_UPDATE_BASE_URL is", "no studio certificate", "no timestamp server", "QO_SUPPORT_EMAIL is",
            "is a test certificate"}
        for name, tree, options, named in cases:
            with self.subTest(name):
                result, _ = self.configure(tree, "-DQO_RELEASE=ON", *options)
                self.assertNotEqual(result.returncode, 0)
                error = flat(result.stderr)
                self.assertIn("QO_RELEASE=ON", error)
                for missing in named:
                    self.assertIn(missing, error)
                for present in every - set(named):
                    self.assertNotIn(present, error)

    def test_with_the_studio_settings_a_release_configures_what_ships_alone(self):
        cases = [("host", []), ("win", []),
                 ("win", ["-DQO_SIGN_CERT=", "-DQO_SIGN_KEY=", "-DQO_SIGN_TIMESTAMP_URL=",
                          f"-DQO_SIGN_COMMAND=python3;{STAND_IN};--record;/dev/null;--certs;x;--key;y"])]
        for tree, extra in cases:
            with self.subTest(tree=tree, extra=extra):
                result, build = self.configure(tree, "-DQO_RELEASE=ON", *self.studio(tree), *extra)
                self.assertEqual(result.returncode, 0, result.stderr)
                listing = subprocess.run([CMAKE, "--build", build, "--target", "help"], capture_output=True,
                                         text=True, check=True).stdout
                targets = set(re.findall(r"^\.\.\. (\S+)", listing, re.M))
                self.assertEqual(SHIPPING[tree] - targets, set())
                self.assertEqual(NOT_SHIPPED[tree] & targets, set())
                self.assertEqual({t for t in targets if t.endswith("_test")}, set())
                tests = subprocess.run(["ctest", "-N"], cwd=build, capture_output=True, text=True).stdout
                self.assertIn("Total Tests: 0", tests)
                self.assertFalse(os.path.exists(os.path.join(build, "out", "python-test")))
                self.assertFalse(os.path.exists(os.path.join(build, "signing", "test_publisher.key.pem")))

    def test_sign_program_signs_through_the_studio_command(self):
        record = os.path.join(self.work, "command_record.txt")
        command = ";".join(["python3", STAND_IN, "--record", record, "--certs",
                            f"{self.test_certs}/test_publisher.crt.pem", "--key",
                            f"{self.test_certs}/test_publisher.key.pem"])
        result, build = self.configure("win", "-DQO_RELEASE=ON", f"-DQO_SIGN_COMMAND={command}",
                                       "-DQO_SUPPORT_EMAIL=support@studio.test")
        self.assertEqual(result.returncode, 0, result.stderr)
        program = self.sign_and_verify(build, f"{self.test_certs}/test_root.crt.pem")
        with open(record) as lines:
            self.assertEqual(lines.read().splitlines(), [program])

    def test_sign_program_signs_with_the_studio_certificate_in_a_tree_with_tests(self):
        result, build = self.configure("win", f"-DQO_SIGN_CERT={self.studio_cert}", f"-DQO_SIGN_KEY={self.studio_key}")
        self.assertEqual(result.returncode, 0, result.stderr)
        program = self.sign_and_verify(build, self.studio_cert)
        self.assertFalse(self.verifies(program, f"{build}/signing/test_root.crt.pem"))

    def test_sign_program_hands_osslsigncode_the_token_settings_each_as_one_argument(self):
        record = os.path.join(self.work, "osslsigncode_calls.txt")
        fake = os.path.join(self.work, "osslsigncode")
        with open(fake, "w") as script:
            # Configuring asks for its help text: only the calls that sign are recorded.
            script.write("#!/usr/bin/env python3\nimport json, shutil, sys\n"
                         "if sys.argv[1:2] != ['sign']: sys.exit(0)\n"
                         f"open({record!r}, 'a').write(json.dumps(sys.argv[1:]) + '\\n')\n"
                         "args = sys.argv[1:]\n"
                         "shutil.copy(args[args.index('-in') + 1], args[args.index('-out') + 1])\n")
        os.chmod(fake, 0o755)
        pin_file = os.path.join(self.work, "token.pin")
        with open(pin_file, "w") as pin:
            pin.write("1234\n")
        key_uri = "pkcs11:token=Studio Token;object=code signing;type=private"
        cert_uri = "pkcs11:token=Studio Token;object=code signing;type=cert"
        result, build = self.configure("win", "-DQO_RELEASE=ON", f"-DQO_OSSLSIGNCODE={fake}",
                                       "-DQO_SIGN_PKCS11_ENGINE=/usr/lib/engines/pkcs11.so",
                                       "-DQO_SIGN_PKCS11_MODULE=/usr/lib/token/pkcs11.so",
                                       f"-DQO_SIGN_PKCS11_KEY={key_uri}", f"-DQO_SIGN_PKCS11_CERT={cert_uri}",
                                       f"-DQO_SIGN_PASSWORD_FILE={pin_file}",
                                       "-DQO_SIGN_TIMESTAMP_URL=http://timestamp.studio.test",
                                       "-DQO_SUPPORT_EMAIL=support@studio.test")
        self.assertEqual(result.returncode, 0, result.stderr)
        program = os.path.join(build, "program.exe")
        shutil.copy(self.tiny, program)
        subprocess.run([os.path.join(build, "sign-program"), program], check=True)
        with open(record) as calls:
            self.assertEqual([json.loads(line) for line in calls], [[
                "sign", "-pkcs11engine", "/usr/lib/engines/pkcs11.so", "-pkcs11module", "/usr/lib/token/pkcs11.so",
                "-pkcs11cert", cert_uri, "-key", key_uri, "-readpass", pin_file, "-h", "sha256",
                "-ts", "http://timestamp.studio.test", "-n", "Quelto Player", "-in", program,
                "-out", program + ".signed"]])
        self.assertNotIn("1234", result.stdout + result.stderr)

    def test_ways_to_sign_that_cannot_work_or_leak_stop_the_configuration(self):
        token = ["-DQO_SIGN_PKCS11_MODULE=/usr/lib/token/pkcs11.so"]
        key_uri = "pkcs11:token=studio;object=signing;type=private"
        cases = [
            ("two ways", [*self.certificate_options("test_publisher"), "-DQO_SIGN_COMMAND=sign-it"], "set one way to sign"),
            ("token without a key", token + [f"-DQO_SIGN_CERT={self.studio_cert}"], "needs QO_SIGN_PKCS11_MODULE and"),
            ("token without a certificate", token + [f"-DQO_SIGN_PKCS11_KEY={key_uri}"], "needs the certificate"),
            ("PIN in the key URI", token + [f"-DQO_SIGN_PKCS11_KEY={key_uri};pin-value=1234",
                                           f"-DQO_SIGN_CERT={self.studio_cert}"], "keep the token's PIN out"),
            ("timestamp beside a command", ["-DQO_SIGN_COMMAND=sign-it", "-DQO_SIGN_TIMESTAMP_URL=http://ts.test"],
             "QO_SIGN_COMMAND timestamps"),
        ]
        for name, options, message in cases:
            with self.subTest(name):
                result, _ = self.configure("win", "-DQO_RELEASE=ON", "-DQO_SUPPORT_EMAIL=support@studio.test",
                                           *options)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, flat(result.stderr))


if __name__ == "__main__":
    unittest.main()
