import base64
import binascii
import gc
import json
import os
import re
import unittest
import weakref
from unittest import mock

import encrypt
from build_keys import KEYS_HEADER, configured_key
from cipher_spy import CipherSpy
from fresh_python import import_order_code, python_path_without, run_python, own_python_path
import scorelock

RECORDS = [
    ("empty list", []),
    ("nested object", {"song": "a", "moves": [{"t": 1.5, "hit": True}, {"t": 2, "hit": None}]}),
    ("non-ascii text", {"title": "점수 café ♪"}),
    ("number", 987654),
    ("float", 0.25),
    ("empty text", ""),
]
STANDARD_BASE64 = re.compile(r"[A-Za-z0-9+/]*={0,2}")


class SealAndOpenTest(unittest.TestCase):
    def test_records_round_trip_through_standard_base64(self):
        for name, record in RECORDS:
            with self.subTest(name):
                sealed = scorelock.Scoring(record).enc()
                self.assertIsInstance(sealed, str)
                self.assertTrue(sealed)
                self.assertRegex(sealed, STANDARD_BASE64)
                base64.b64decode(sealed, validate=True)
                self.assertEqual(scorelock.Scoring(sealed).dec(), record)

    def test_cipher_gets_the_hosts_default_json_text(self):
        record = {"title": "점수", "b": [1, 2]}
        with CipherSpy() as spy:
            scorelock.Scoring(record).enc()
        self.assertEqual(spy.encrypted, [json.dumps(record)])
        self.assertEqual(spy.encrypted[0], '{"title": "\\uc810\\uc218", "b": [1, 2]}')

    def test_non_text_keys_come_back_as_json_made_them(self):
        sealed = scorelock.Scoring({1: "a", None: 2}).enc()
        self.assertEqual(scorelock.Scoring(sealed).dec(), {"1": "a", "null": 2})

    def test_each_call_builds_a_new_cipher_with_the_same_32_byte_key(self):
        with CipherSpy() as spy:
            scoring = scorelock.Scoring([1])
            sealed = scoring.enc()
            scoring.enc()
            scorelock.Scoring(sealed).dec()
        self.assertEqual(len(spy.keys), 3)
        self.assertEqual({type(key) for key in spy.keys}, {bytes})
        self.assertEqual(len(spy.keys[0]), 32)
        self.assertEqual(len(set(spy.keys)), 1)

    @unittest.skipUnless(KEYS_HEADER, "QO_KEYS_HEADER not set (run through ctest)")
    def test_key_is_the_score_key_of_the_build_settings(self):
        with CipherSpy() as spy:
            scorelock.Scoring([]).enc()
        self.assertEqual(spy.keys, [configured_key("QO_SCORE_KEY_BYTES")])

    def test_empty_text_reaches_decrypt_as_zero_bytes(self):
        with CipherSpy() as spy, self.assertRaises(encrypt.InvalidData):
            scorelock.Scoring("").dec()
        self.assertEqual(spy.decrypted, [b""])

    def test_sealed_bytes_are_accepted_too(self):
        sealed = scorelock.Scoring({"a": 1}).enc().encode("ascii")
        self.assertEqual(scorelock.Scoring(sealed).dec(), {"a": 1})


class ConstructionTest(unittest.TestCase):
    def test_in_score_holds_the_argument_unchanged(self):
        record = {"a": [1]}
        for scoring in (scorelock.Scoring(record), scorelock.Scoring(json_score=record)):
            self.assertIs(scoring.in_score, record)

    def test_wrong_argument_counts_raise_type_error(self):
        scoring = scorelock.Scoring([])
        cases = [
            ("no argument", lambda: scorelock.Scoring()),
            ("two arguments", lambda: scorelock.Scoring(1, 2)),
            ("unknown keyword", lambda: scorelock.Scoring(score=1)),
            ("extra keyword", lambda: scorelock.Scoring(1, json_score=1)),
            ("enc with an argument", lambda: scoring.enc(1)),
            ("dec with an argument", lambda: scoring.dec("x")),
        ]
        for name, call in cases:
            with self.subTest(name), self.assertRaises(TypeError):
                call()

    def test_instance_holding_itself_is_collected(self):
        scoring = scorelock.Scoring(None)
        scoring.in_score = [scoring]
        gone = weakref.ref(scoring)
        del scoring
        gc.collect()
        self.assertIsNone(gone())


class ErrorsPropagateTest(unittest.TestCase):
    def test_host_errors_reach_the_caller_unchanged(self):
        foreign = base64.b64encode(encrypt.AESCipher(bytes(32)).encrypt("[1]")).decode()
        cases = [
            ("set record", lambda: scorelock.Scoring({1, 2}).enc(), TypeError),
            ("padding of bad base64", lambda: scorelock.Scoring("abc").dec(), binascii.Error),
            ("sealed under another key", lambda: scorelock.Scoring(foreign).dec(), encrypt.InvalidData),
            ("number to open", lambda: scorelock.Scoring(5).dec(), TypeError),
        ]
        for name, call, error in cases:
            with self.subTest(name), self.assertRaises(error):
                call()

    def test_non_utf8_and_non_json_plaintext_raise(self):
        cases = [
            ("not utf-8", b"\xff\xfe", UnicodeDecodeError),
            ("not json", b"{oops", json.JSONDecodeError),
        ]
        for name, plaintext, error in cases:
            with self.subTest(name), mock.patch.object(encrypt.AESCipher, "decrypt", return_value=plaintext):
                with self.assertRaises(error):
                    scorelock.Scoring("AAAA").dec()


class ModuleLoadTest(unittest.TestCase):
    def test_imports_base64_json_encrypt_in_this_order(self):
        result = run_python(import_order_code("scorelock"), own_python_path())
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), "['base64', 'json', 'encrypt']")

    def test_import_fails_without_encrypt_and_succeeds_once_it_is_there(self):
        code = (
            "import sys\n"
            "try:\n"
            "    import scorelock\n"
            "except ImportError as error:\n"
            "    print(type(error).__name__, error.name)\n"
            "sys.path.append(%r)\n"
            "import scorelock\n"
            "print(scorelock.Scoring(scorelock.Scoring([7]).enc()).dec())\n"
        ) % os.path.dirname(os.path.abspath(encrypt.__file__))
        result = run_python(code, python_path_without("encrypt"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines(), ["ModuleNotFoundError encrypt", "[7]"])

    def test_reimport_after_dropping_the_module_works(self):
        code = (
            "import sys, scorelock\n"
            "sealed = scorelock.Scoring({'a': 1}).enc()\n"
            "del sys.modules['scorelock']\n"
            "import scorelock as again\n"
            "print(again is not scorelock, again.Scoring(sealed).dec())\n"
        )
        result = run_python(code, own_python_path())
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), "True {'a': 1}")


class DocumentationTest(unittest.TestCase):
    def test_module_class_and_methods_have_docstrings(self):
        for thing in (scorelock, scorelock.Scoring, scorelock.Scoring.__init__, scorelock.Scoring.enc,
                      scorelock.Scoring.dec, scorelock.Scoring.in_score):
            with self.subTest(getattr(thing, "__name__", repr(thing))):
                self.assertTrue((thing.__doc__ or "").strip())


if __name__ == "__main__":
    unittest.main()
