"""Test helper: the content keys this build was configured with, read from its generated header."""

import os
import re

KEYS_HEADER = os.environ.get("QO_KEYS_HEADER")  # set by the build's test definition


def configured_key(macro):
    """The 32 bytes that the header's #define macro lists."""
    with open(KEYS_HEADER, encoding="utf-8") as header:
        values = re.search(rf"#define {macro} (.*)", header.read()).group(1).split(", ")
    return bytes(int(value, 16) for value in values)
