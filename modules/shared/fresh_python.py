"""Test helper of the player's modules: imports them in a fresh interpreter."""

import os
import subprocess
import sys

# The modules the score modules import when they load, in this order.
LOAD_IMPORTS = ("base64", "json", "encrypt")


def run_python(code, pythonpath):
    """Runs code in a new interpreter with this module path; the finished process."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(pythonpath))
    return subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True)


def own_python_path():
    """The module path the test itself runs with."""
    return [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p]


def python_path_without(module_name):
    """The test's own module path minus the folder that provides module_name."""
    folder = os.path.dirname(os.path.abspath(__import__(module_name).__file__))
    return [p for p in own_python_path() if os.path.abspath(p) != folder]


def import_order_code(module):
    """Code that imports module afresh and prints which of LOAD_IMPORTS it looked up, in order;
    before that "failed <name>" when the import fails for want of a module."""
    return (
        "import sys\n"
        "order = []\n"
        "class Spy:\n"
        "    def find_spec(self, name, path=None, target=None):\n"
        f"        if name in {LOAD_IMPORTS!r}: order.append(name)\n"
        f"for name in {LOAD_IMPORTS!r}: sys.modules.pop(name, None)\n"
        "sys.meta_path.insert(0, Spy())\n"
        "try:\n"
        f"    import {module}\n"
        "except ModuleNotFoundError as error:\n"
        "    print('failed', error.name)\n"
        "print(order)\n"
    )
