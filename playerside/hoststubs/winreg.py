"""Stand-in for Windows' ``winreg`` on other hosts (tests and the demo).

Only the calls the update client makes, plus the few a test needs to set up
keys. The registry lives in one JSON file named by the environment variable
``QO_WINREG_FILE``, read and written under a lock on every call, so separate
processes see the same registry. Key paths and value names compare without
regard to case, as on Windows. A missing key or value raises
FileNotFoundError (error 2), as the real module does.
"""

import errno
import fcntl
import json
import os
from contextlib import contextmanager

HKEY_CLASSES_ROOT = 0x80000000
HKEY_CURRENT_USER = 0x80000001
HKEY_LOCAL_MACHINE = 0x80000002
HKEY_USERS = 0x80000003

KEY_QUERY_VALUE = 0x0001
KEY_SET_VALUE = 0x0002
KEY_CREATE_SUB_KEY = 0x0004
KEY_ENUMERATE_SUB_KEYS = 0x0008
KEY_NOTIFY = 0x0010
KEY_WOW64_64KEY = 0x0100
KEY_WOW64_32KEY = 0x0200
KEY_READ = 0x20019
KEY_WRITE = 0x20006
KEY_ALL_ACCESS = 0xF003F

REG_NONE = 0
REG_SZ = 1
REG_EXPAND_SZ = 2
REG_BINARY = 3
REG_DWORD = 4
REG_MULTI_SZ = 7
REG_QWORD = 11

_HIVES = {
    HKEY_CLASSES_ROOT: "HKEY_CLASSES_ROOT",
    HKEY_CURRENT_USER: "HKEY_CURRENT_USER",
    HKEY_LOCAL_MACHINE: "HKEY_LOCAL_MACHINE",
    HKEY_USERS: "HKEY_USERS",
}

error = OSError


def _not_found():
    return FileNotFoundError(errno.ENOENT, "The system cannot find the file specified")


def _access_denied():
    return PermissionError(errno.EACCES, "Access is denied")


def _store_path():
    path = os.environ.get("QO_WINREG_FILE")
    if not path:
        raise RuntimeError("QO_WINREG_FILE is not set: it must name the file that holds the "
                           "registry of this host")
    return path


@contextmanager
def _registry(write):
    """The registry as a dict {hive: {lower-case key path: {"values": {...}}}}."""
    path = _store_path()
    with open(path + ".lock", "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX if write else fcntl.LOCK_SH)
        try:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
        except FileNotFoundError:
            data = {}
        yield data
        if write:
            tmp = path + ".tmp"
            with open(tmp, "w", encoding="utf-8") as f:
                json.dump(data, f, indent=1, sort_keys=True)
            os.replace(tmp, path)


class HKEYType:
    """A key handle: a hive, a key path below it and the access it was opened with."""

    def __init__(self, hive, path, access):
        self._hive = hive
        self._path = path
        self._access = access
        self._open = True

    @property
    def handle(self):
        return id(self) if self._open else 0

    def Close(self):
        self._open = False

    def Detach(self):
        handle = self.handle
        self._open = False
        return handle

    def __int__(self):
        return self.handle

    def __bool__(self):
        return self._open

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.Close()
        return False

    def __repr__(self):
        return f"<PyHKEY:{self._hive}\\{self._path}>"


def _split(key):
    """(hive name, key path) of a handle or a predefined hive number."""
    if isinstance(key, HKEYType):
        if not key._open:
            raise OSError(errno.EBADF, "The handle is invalid")
        return key._hive, key._path
    if isinstance(key, int) and key in _HIVES:
        return _HIVES[key], ""
    raise TypeError(f"The object is not a PyHKEY object (got {type(key).__name__})")


def _join(base, sub_key):
    parts = [p for p in (base + "\\" + (sub_key or "")).split("\\") if p]
    return "\\".join(parts)


def _key_entry(data, hive, path):
    return data.get(hive, {}).get(path.lower())


def ConnectRegistry(computer_name, key):
    """A handle of a predefined hive of the local registry (no remote registries)."""
    if computer_name is not None:
        raise OSError(errno.EHOSTUNREACH, "The network path was not found")
    hive, _ = _split(key)
    return HKEYType(hive, "", KEY_ALL_ACCESS)


def OpenKey(key, sub_key, reserved=0, access=KEY_READ):
    """Opens an existing key; FileNotFoundError when it does not exist."""
    hive, base = _split(key)
    path = _join(base, sub_key)
    if path:
        with _registry(write=False) as data:
            if _key_entry(data, hive, path) is None:
                raise _not_found()
    return HKEYType(hive, path, access)


OpenKeyEx = OpenKey


def CreateKey(key, sub_key):
    """Opens a key with full access, creating it and its parents when missing."""
    hive, base = _split(key)
    path = _join(base, sub_key)
    with _registry(write=True) as data:
        parts = path.split("\\") if path else []
        for i in range(1, len(parts) + 1):
            data.setdefault(hive, {}).setdefault("\\".join(parts[:i]).lower(), {"values": {}})
    return HKEYType(hive, path, KEY_ALL_ACCESS)


def CreateKeyEx(key, sub_key, reserved=0, access=KEY_WRITE):
    handle = CreateKey(key, sub_key)
    handle._access = access
    return handle


def DeleteKey(key, sub_key):
    """Deletes a key that has no sub-keys."""
    hive, base = _split(key)
    path = _join(base, sub_key).lower()
    with _registry(write=True) as data:
        keys = data.get(hive, {})
        if path not in keys:
            raise _not_found()
        if any(k.startswith(path + "\\") for k in keys):
            raise _access_denied()
        del keys[path]


def QueryValueEx(key, value_name):
    """(data, type) of a value; FileNotFoundError when the value does not exist."""
    hive, path = _split(key)
    if isinstance(key, HKEYType) and not key._access & KEY_QUERY_VALUE:
        raise _access_denied()
    with _registry(write=False) as data:
        entry = _key_entry(data, hive, path)
        if entry is None:
            raise _not_found()
        value = entry["values"].get((value_name or "").lower())
        if value is None:
            raise _not_found()
        return value["data"], value["type"]


def _check_data(value_type, value):
    ok = {
        REG_SZ: lambda v: v is None or isinstance(v, str),
        REG_EXPAND_SZ: lambda v: v is None or isinstance(v, str),
        REG_DWORD: lambda v: isinstance(v, int) and 0 <= v < 2**32,
        REG_QWORD: lambda v: isinstance(v, int) and 0 <= v < 2**64,
        REG_MULTI_SZ: lambda v: isinstance(v, list) and all(isinstance(s, str) for s in v),
    }.get(value_type, lambda v: v is None or isinstance(v, (bytes, bytearray)))
    if not ok(value):
        raise ValueError("Could not convert the data to the specified type.")


def SetValueEx(key, value_name, reserved, type, value):
    """Stores a value below an open key (which needs KEY_SET_VALUE access)."""
    hive, path = _split(key)
    _check_data(type, value)
    if isinstance(key, HKEYType) and not key._access & KEY_SET_VALUE:
        raise _access_denied()
    if isinstance(value, (bytes, bytearray)):
        raise ValueError("binary values are not kept by this stand-in")
    with _registry(write=True) as data:
        entry = _key_entry(data, hive, path)
        if entry is None:
            raise _not_found()
        entry["values"][(value_name or "").lower()] = {"name": value_name or "", "data": value,
                                                       "type": type}


def DeleteValue(key, value):
    hive, path = _split(key)
    with _registry(write=True) as data:
        entry = _key_entry(data, hive, path)
        if entry is None or (value or "").lower() not in entry["values"]:
            raise _not_found()
        del entry["values"][(value or "").lower()]


def FlushKey(key):
    """Every change is written to the file at once; only checks that the handle is usable."""
    _split(key)


def CloseKey(hkey):
    """Closes a handle; predefined hive numbers are left alone."""
    if isinstance(hkey, HKEYType):
        hkey.Close()
