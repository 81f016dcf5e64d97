"""Test helper of the score modules: watches what reaches the player's AESCipher."""

from unittest import mock

import encrypt


class CipherSpy:
    """Replaces encrypt.AESCipher with a recording subclass of the real one."""

    def __init__(self):
        self.keys, self.encrypted, self.decrypted = [], [], []

    def __enter__(self):
        spy = self

        class Recording(encrypt.AESCipher):
            def __init__(self, key):
                spy.keys.append(key)
                super().__init__(key)

            def encrypt(self, data):
                spy.encrypted.append(data)
                return super().encrypt(data)

            def decrypt(self, data):
                spy.decrypted.append(data)
                return super().decrypt(data)

        self._patch = mock.patch.object(encrypt, "AESCipher", Recording)
        self._patch.start()
        return self

    def __exit__(self, *exc):
        self._patch.stop()
