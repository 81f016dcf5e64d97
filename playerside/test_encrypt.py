import unittest

from encrypt import AESCipher, InvalidData

KEY = bytes(range(32))
OTHER_KEY = bytes(range(1, 33))


class RoundTripTest(unittest.TestCase):
    def test_decrypt_undoes_encrypt(self):
        cases = [
            ("text", '{"a": [1, 2]}', b'{"a": [1, 2]}'),
            ("non-ascii text as utf-8", "점수 é", "점수 é".encode("utf-8")),
            ("bytes", b"\x00\xffraw", b"\x00\xffraw"),
            ("bytearray", bytearray(b"abc"), b"abc"),
            ("empty", "", b""),
            ("long", "x" * 10000, b"x" * 10000),
        ]
        for name, plain, expected in cases:
            with self.subTest(name):
                sealed = AESCipher(KEY).encrypt(plain)
                self.assertIsInstance(sealed, bytes)
                self.assertEqual(len(sealed), 12 + len(expected) + 16)
                if expected:
                    self.assertNotIn(expected, sealed)
                opened = AESCipher(KEY).decrypt(sealed)
                self.assertIsInstance(opened, bytes)
                self.assertEqual(opened, expected)

    def test_equal_inputs_seal_differently(self):
        cipher = AESCipher(KEY)
        self.assertNotEqual(cipher.encrypt("same"), cipher.encrypt("same"))

    def test_bytearray_key_works_like_bytes(self):
        sealed = AESCipher(bytearray(KEY)).encrypt("k")
        self.assertEqual(AESCipher(KEY).decrypt(sealed), b"k")


class RejectionTest(unittest.TestCase):
    def test_foreign_damaged_and_short_data_raise(self):
        sealed = AESCipher(KEY).encrypt("secret record")
        flipped = bytearray(sealed)
        flipped[-1] ^= 1
        cases = [
            ("other key", AESCipher(OTHER_KEY), sealed),
            ("flipped tag bit", AESCipher(KEY), bytes(flipped)),
            ("truncated", AESCipher(KEY), sealed[:-1]),
            ("zero bytes", AESCipher(KEY), b""),
            ("shorter than nonce and tag", AESCipher(KEY), sealed[:27]),
        ]
        for name, cipher, data in cases:
            with self.subTest(name), self.assertRaises(InvalidData):
                cipher.decrypt(data)

    def test_bad_keys_and_arguments_raise(self):
        cases = [
            ("short key", lambda: AESCipher(bytes(16)), ValueError),
            ("long key", lambda: AESCipher(bytes(33)), ValueError),
            ("text key", lambda: AESCipher("k" * 32), TypeError),
            ("number to encrypt", lambda: AESCipher(KEY).encrypt(5), TypeError),
            ("text to decrypt", lambda: AESCipher(KEY).decrypt("abc"), TypeError),
        ]
        for name, call, error in cases:
            with self.subTest(name), self.assertRaises(error):
                call()


if __name__ == "__main__":
    unittest.main()
