"""Runs the test update server as a child process and talks to its control API."""

import json
import os
import subprocess
import sys
import tempfile
import urllib.request

import packages

_HERE = os.path.dirname(os.path.abspath(__file__))
_SERVER = os.path.join(_HERE, "server.py")
MAKE_PACKAGE = os.path.join(_HERE, os.pardir, "tools", "make-package")


def make_package(version, out, base_url="", program=None, data=None, retire=()):
    """Runs tools/make-package as a studio does; the version's entry it prints, decoded.
    Raises CalledProcessError (with the tool's standard error) when it refuses."""
    command = [sys.executable, MAKE_PACKAGE, "--version", version, "--out", out, "--base-url", base_url]
    for option, folder in (("--program", program), ("--data", data)):
        if folder is not None:
            command += [option, folder]
    for path in retire:
        command += ["--retire", path]
    done = subprocess.run(command, check=True, capture_output=True, text=True)
    return json.loads(done.stdout)


class UpdateServer:
    """A test update server on 127.0.0.1, for one test class or one benchmark.

    Use as a context manager; `root` holds the package files it serves.
    """

    def __init__(self, cert=None, key=None):
        self._tmp = tempfile.TemporaryDirectory(prefix="qo-updateserver-")
        self.root = self._tmp.name
        command = [sys.executable, _SERVER, "--root", self.root]
        self.scheme = "http"
        if cert:
            command += ["--cert", cert, "--key", key]
            self.scheme = "https"
        self._process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        line = self._process.stdout.readline().split()
        if len(line) != 2 or line[0] != "PORT":
            self.stop()
            raise RuntimeError("test update server did not start")
        self.port = int(line[1])
        self.base_url = f"{self.scheme}://127.0.0.1:{self.port}"

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def stop(self):
        if self._process.poll() is None:
            self._process.terminate()
            try:
                self._process.wait(10)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        self._process.stdout.close()
        self._tmp.cleanup()

    def _control(self, method, path, payload=None):
        data = json.dumps(payload).encode() if payload is not None else None
        request = urllib.request.Request(self.base_url + path, data=data, method=method)
        context = None
        if self.scheme == "https":
            import ssl
            context = ssl._create_unverified_context()
        with urllib.request.urlopen(request, timeout=10, context=context) as response:
            return json.loads(response.read() or b"null")

    def script(self, **answers):
        """Sets answers: token=, version=, packages={name: answer} (see server.py)."""
        self._control("PUT", "/_control/script", answers)

    def reset(self):
        self._control("POST", "/_control/reset")

    def requests(self):
        """The requests seen since the last reset (control requests excluded)."""
        return self._control("GET", "/_control/requests")

    def package_url(self, name):
        return f"{self.base_url}/packages/{name}"

    def add_package(self, version, files, name=None, **options):
        """Builds a package into the served folder; returns (url, sha256)."""
        name = name or f"{version}.tar"
        digest = packages.build_package(os.path.join(self.root, name), version, files, **options)
        return self.package_url(name), digest

    def publish_release(self, version, program=None, data=None, retire=()):
        """Packages a release folder with tools/make-package into the served folder; the
        version's entry of the answer, as the tool prints it."""
        return make_package(version, self.root, self.base_url + "/packages/", program, data, retire)

    def versions_answer(self, entries, result_code="success"):
        """A version answer {"resultCode", "data": {"versions": entries}} for script()."""
        return {"status": 200, "json": {"resultCode": result_code, "data": {"versions": entries}}}
