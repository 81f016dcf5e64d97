import importlib
import inspect
import sys
import unittest

import trackkey
from build_keys import KEYS_HEADER, configured_key

DOC = "32바이트 AES-256 키를 돌려준다."


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


class PartsRestored:
    """Puts the module's parts back after a test rebinds or deletes them."""

    def __enter__(self):
        self.saved = trackkey._PART_A, trackkey._PART_B

    def __exit__(self, *exc):
        trackkey._PART_A, trackkey._PART_B = self.saved


class KeyTest(unittest.TestCase):
    def test_key_is_32_stable_bytes_made_from_the_parts(self):
        key = trackkey.trackkey()
        self.assertIsInstance(key, bytes)
        self.assertEqual(len(key), 32)
        self.assertEqual(trackkey.trackkey(), key)
        self.assertEqual(key, xor(trackkey._PART_A, trackkey._PART_B))

    def test_parts_are_32_different_bytes_each(self):
        for part in (trackkey._PART_A, trackkey._PART_B):
            self.assertIsInstance(part, bytes)
            self.assertEqual(len(part), 32)
        self.assertNotEqual(trackkey._PART_A, trackkey.trackkey())
        self.assertNotEqual(trackkey._PART_B, trackkey.trackkey())

    @unittest.skipUnless(KEYS_HEADER, "QO_KEYS_HEADER not set (run through ctest)")
    def test_parts_are_those_of_the_build_settings(self):
        self.assertEqual(trackkey._PART_A, configured_key("QO_TRACK_PART_A_BYTES"))
        self.assertEqual(trackkey._PART_B, configured_key("QO_TRACK_PART_B_BYTES"))

    def test_parts_are_made_before_the_function(self):
        names = [name for name in vars(trackkey) if name in ("_PART_A", "_PART_B", "trackkey")]
        self.assertEqual(names, ["_PART_A", "_PART_B", "trackkey"])


class LookupAtCallTimeTest(unittest.TestCase):
    def test_rebound_parts_change_the_result(self):
        cases = [
            ("part A", lambda: setattr(trackkey, "_PART_A", bytes(32)), lambda a, b: b),
            ("part B", lambda: setattr(trackkey, "_PART_B", b"\xff" * 32), lambda a, b: bytes(~x & 0xFF for x in a)),
            ("shorter part stops the walk", lambda: setattr(trackkey, "_PART_B", b"\x01\x02"),
             lambda a, b: xor(a[:2], b"\x01\x02")),
            ("list of ints", lambda: setattr(trackkey, "_PART_A", [1] * 32), lambda a, b: xor([1] * 32, b)),
        ]
        original_a, original_b = trackkey._PART_A, trackkey._PART_B
        for name, rebind, expected in cases:
            with self.subTest(name), PartsRestored():
                rebind()
                self.assertEqual(trackkey.trackkey(), expected(original_a, original_b))
        self.assertEqual(trackkey.trackkey(), xor(original_a, original_b))

    def test_deleted_part_raises_name_error(self):
        for name in ("_PART_A", "_PART_B"):
            with self.subTest(name), PartsRestored():
                delattr(trackkey, name)
                with self.assertRaisesRegex(NameError, f"'{name}'"):
                    trackkey.trackkey()

    def test_unusable_parts_raise_the_hosts_error(self):
        cases = [
            ("not iterable", 5, TypeError),
            ("items not xor-able", ["a"] * 32, TypeError),
            ("values beyond a byte", [256] * 32, ValueError),
        ]
        for name, part, error in cases:
            with self.subTest(name), PartsRestored():
                trackkey._PART_A = part
                with self.assertRaises(error):
                    trackkey.trackkey()


class InterfaceTest(unittest.TestCase):
    def test_arguments_raise_type_error(self):
        for args, kwargs in [((1,), {}), ((), {"key": 1}), ((None, None), {})]:
            with self.subTest(args=args, kwargs=kwargs), self.assertRaises(TypeError):
                trackkey.trackkey(*args, **kwargs)

    def test_docstrings(self):
        self.assertEqual(trackkey.trackkey.__doc__, DOC)
        self.assertEqual(str(inspect.signature(trackkey.trackkey)), "()")
        doc = trackkey.__doc__
        for phrase in (".qosnd", "암호화 키", "XOR", "두 조각", "함수 안에서 합쳐", "점수 키와는 별개"):
            with self.subTest(phrase):
                self.assertIn(phrase, doc)

    def test_reloaded_module_keeps_its_own_parts(self):
        saved = sys.modules["trackkey"]
        try:
            del sys.modules["trackkey"]
            fresh = importlib.import_module("trackkey")
            self.assertIsNot(fresh, saved)
            fresh._PART_A = bytes(32)
            self.assertEqual(fresh.trackkey(), fresh._PART_B)
            self.assertEqual(saved.trackkey(), xor(saved._PART_A, saved._PART_B))
        finally:
            sys.modules["trackkey"] = saved


if __name__ == "__main__":
    unittest.main()
