import base64
import binascii
import gc
import json
import unittest
import weakref
from unittest import mock

import encrypt
from cipher_spy import CipherSpy
from fresh_python import import_order_code, python_path_without, run_python
import scorelock
import scoreopen
import trackkey

RECORDS = [
    ("empty list", []),
    ("nested object", {"song": "a", "moves": [{"t": 1.5, "hit": True}, {"t": 2, "hit": None}]}),
    ("non-ascii text", ["점수", "café", "♪"]),
    ("number", -12),
    ("null", None),
]


class OpenTest(unittest.TestCase):
    def test_opens_what_scorelock_sealed(self):
        for name, record in RECORDS:
            with self.subTest(name):
                sealed = scorelock.Scoring(record).enc()
                self.assertEqual(scoreopen.Scoring(sealed).get(), record)
                self.assertEqual(scoreopen.Scoring(json_score=sealed.encode()).get(), record)

    def test_uses_the_score_key_of_scorelock_and_not_the_track_key(self):
        with CipherSpy() as spy:
            sealed = scorelock.Scoring([1]).enc()
            scoreopen.Scoring(sealed).get()
            scoreopen.Scoring(sealed).get()
        self.assertEqual(len(spy.keys), 3, "a new cipher for every call")
        self.assertEqual(len(set(spy.keys)), 1)
        self.assertEqual(len(spy.keys[0]), 32)
        self.assertNotEqual(spy.keys[0], trackkey.trackkey())

    def test_empty_text_reaches_decrypt_as_zero_bytes(self):
        with CipherSpy() as spy, self.assertRaises(encrypt.InvalidData):
            scoreopen.Scoring("").get()
        self.assertEqual(spy.decrypted, [b""])

    def test_host_errors_reach_the_caller_unchanged(self):
        foreign = base64.b64encode(encrypt.AESCipher(bytes(32)).encrypt("[1]")).decode()
        damaged = bytearray(base64.b64decode(scorelock.Scoring([1]).enc()))
        damaged[20] ^= 0x40
        cases = [
            ("bad base64", "abcde", binascii.Error),
            ("sealed under another key", foreign, encrypt.InvalidData),
            ("damaged", base64.b64encode(bytes(damaged)).decode(), encrypt.InvalidData),
            ("number", 5, TypeError),
            ("list", [1], TypeError),
        ]
        for name, sealed, error in cases:
            with self.subTest(name), self.assertRaises(error):
                scoreopen.Scoring(sealed).get()

    def test_plaintext_that_is_not_json_raises_json_error(self):
        with mock.patch.object(encrypt.AESCipher, "decrypt", return_value=b"[1,"):
            with self.assertRaises(json.JSONDecodeError):
                scoreopen.Scoring("AAAA").get()


class ConstructionTest(unittest.TestCase):
    def test_in_score_and_wrong_argument_counts(self):
        self.assertEqual(scoreopen.Scoring(json_score="x").in_score, "x")
        scoring = scoreopen.Scoring("x")
        cases = [
            ("no argument", lambda: scoreopen.Scoring()),
            ("two arguments", lambda: scoreopen.Scoring("a", "b")),
            ("unknown keyword", lambda: scoreopen.Scoring(text="a")),
            ("get with an argument", lambda: scoring.get(1)),
        ]
        for name, call in cases:
            with self.subTest(name), self.assertRaises(TypeError):
                call()

    def test_the_two_modules_have_their_own_classes(self):
        self.assertIsNot(scoreopen.Scoring, scorelock.Scoring)
        self.assertFalse(hasattr(scoreopen.Scoring, "enc"))
        self.assertEqual(scoreopen.Scoring.__module__, "scoreopen")

    def test_instance_holding_itself_is_collected(self):
        scoring = scoreopen.Scoring(None)
        scoring.in_score = scoring
        gone = weakref.ref(scoring)
        del scoring
        gc.collect()
        self.assertIsNone(gone())

    def test_docstrings(self):
        for thing in (scoreopen, scoreopen.Scoring, scoreopen.Scoring.__init__, scoreopen.Scoring.get):
            with self.subTest(getattr(thing, "__name__", repr(thing))):
                self.assertTrue((thing.__doc__ or "").strip())


class ModuleLoadTest(unittest.TestCase):
    def test_import_order_and_failure_without_encrypt(self):
        result = run_python(import_order_code("scoreopen"), python_path_without("encrypt"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines(), ["failed encrypt", "['base64', 'json', 'encrypt']"])


if __name__ == "__main__":
    unittest.main()
