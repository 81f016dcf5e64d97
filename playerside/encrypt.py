"""The player's data cipher: AES-256 in GCM mode.

Sealed data is the 12-byte random nonce followed by the ciphertext and its
16-byte tag. GCM authenticates, so data sealed under another key, or changed
on the way, is rejected instead of decrypting to garbage.
"""

import os

from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

__all__ = ["AESCipher", "InvalidData", "KEY_SIZE"]

KEY_SIZE = 32
_NONCE_SIZE = 12
_TAG_SIZE = 16


class InvalidData(ValueError):
    """Raised when sealed data is too short, damaged or sealed under another key."""


class AESCipher:
    """Seals and opens data with one 32-byte AES-256 key."""

    def __init__(self, key):
        """Keep `key`, which must be exactly 32 bytes (bytes or bytearray)."""
        if not isinstance(key, (bytes, bytearray)):
            raise TypeError(f"key must be bytes, not {type(key).__name__}")
        if len(key) != KEY_SIZE:
            raise ValueError(f"key must be {KEY_SIZE} bytes, got {len(key)}")
        self._aead = AESGCM(bytes(key))

    def encrypt(self, data):
        """Seal `data` (text is sealed as its UTF-8 bytes) and return the sealed bytes.

        Every call draws a fresh random nonce, so equal inputs seal differently.
        """
        if isinstance(data, str):
            data = data.encode("utf-8")
        elif not isinstance(data, (bytes, bytearray, memoryview)):
            raise TypeError(f"data must be str or bytes, not {type(data).__name__}")
        nonce = os.urandom(_NONCE_SIZE)
        return nonce + self._aead.encrypt(nonce, bytes(data), None)

    def decrypt(self, data):
        """Open bytes made by `encrypt` under the same key and return the original bytes.

        Raises InvalidData when the data is too short, damaged or sealed under
        another key.
        """
        if not isinstance(data, (bytes, bytearray, memoryview)):
            raise TypeError(f"data must be bytes, not {type(data).__name__}")
        data = bytes(data)
        if len(data) < _NONCE_SIZE + _TAG_SIZE:
            raise InvalidData(f"sealed data too short ({len(data)} bytes)")
        nonce, sealed = data[:_NONCE_SIZE], data[_NONCE_SIZE:]
        try:
            return self._aead.decrypt(nonce, sealed, None)
        except InvalidTag:
            raise InvalidData("sealed data is damaged or was sealed under another key") from None
