"""Start-up hook of the player's Python environment on non-Windows test hosts.

psutil: pyenv's interpreter has none, but Debian's python3-psutil is built for
the same Python 3.11 ABI. Appending Debian's whole dist-packages to sys.path
would let its older copies of other packages answer imports too, so only
psutil is looked up there, and only when nothing earlier on the path has it.
"""

import importlib.machinery
import sys

_DEBIAN_PACKAGES = "/usr/lib/python3/dist-packages"


class _DebianPsutilFinder:
    """Finds the top-level package psutil (and nothing else) in Debian's packages."""

    @classmethod
    def find_spec(cls, name, path=None, target=None):
        if name != "psutil":
            return None
        return importlib.machinery.PathFinder.find_spec(name, [_DEBIAN_PACKAGES])


if sys.platform != "win32":
    # Last on the meta path: the interpreter's own finders are asked first.
    sys.meta_path.append(_DebianPsutilFinder)
