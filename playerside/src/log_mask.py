"""Masking of the player's log texts.

Tokens and device ids are registered as soon as they are known and are then
replaced wherever they appear in a text; URLs are cut to scheme and host.
Other values pass unchanged.
"""

import re

__all__ = ["mask_sensitive", "mask_secret", "mask_device_id", "mask_url",
           "register_device_id", "register_secret"]

SECRET_MASK = "***"
DEVICE_ID_MASK = "<device-id>"

_URL = re.compile(r"(?P<origin>[A-Za-z][A-Za-z0-9+.-]*://[^/\s?#\"'<>]+)[^\s\"'<>]*")
_secrets = set()
_device_ids = set()


def register_secret(v):
    """Remember a token so that later texts never show it."""
    if isinstance(v, str) and v:
        _secrets.add(v)


def register_device_id(v):
    """Remember a device id so that later texts never show it."""
    if isinstance(v, str) and v:
        _device_ids.add(v)


def _replace_registered(text):
    # Longest first, so that a value holding a shorter one is hidden whole.
    for value, mask in sorted([(s, SECRET_MASK) for s in _secrets]
                              + [(d, DEVICE_ID_MASK) for d in _device_ids],
                              key=lambda item: -len(item[0])):
        text = text.replace(value, mask)
    return text


def mask_url(v):
    """Every URL in the text cut to scheme and host (with port)."""
    if not isinstance(v, str):
        return v
    return _URL.sub(lambda m: m.group("origin"), v)


def mask_sensitive(text):
    """Registered tokens and device ids replaced, URLs cut to scheme and host."""
    if not isinstance(text, str):
        return text
    return mask_url(_replace_registered(text))


def mask_secret(v):
    """A token in full masked; empty or non-text values pass."""
    if isinstance(v, str) and v:
        return SECRET_MASK
    return v


def mask_device_id(v):
    """A device id in full masked; empty or non-text values pass."""
    if isinstance(v, str) and v:
        return DEVICE_ID_MASK
    return v
