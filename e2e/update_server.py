"""Update server of the end-to-end cycle: the test update server, answering by
the client's version.

It serves a catalogue of published versions. A version request gets the
versions newer than the body's "clientVersion", in catalogue order, or the
refusal "VS020" when there are none (the client is up to date). A client
version that cannot be read as a version gets the whole catalogue.

Run: python3 update_server.py --root DIR [--port 0]
It prints "PORT <n>" once it listens. Besides the control endpoints of the
test server (updateserver/server.py), the script takes:

  "catalog":       [{"version", "tarFilePath", "tarFileHash", "deleteFiles"}, ...]
  "package_delay": seconds to wait before a package file is sent (lets a
                   person or a screenshot see the download going on)
"""

import json
import os
import sys
import time
from urllib.parse import urlsplit

_HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(_HERE, "..", "updateserver"))

import server as base  # noqa: E402

UP_TO_DATE = {"resultCode": "fail", "errorCode": "VS020", "data": None}


def version_key(text):
    """The four numbers of a version text, or None when it is not one."""
    parts = str(text).split(".")
    if len(parts) != 4 or not all(p.isdigit() for p in parts):
        return None
    return tuple(int(p) for p in parts)


def versions_newer_than(catalog, client_version):
    """The catalogue entries newer than client_version, in catalogue order."""
    current = version_key(client_version)
    if current is None:
        return list(catalog)
    return [e for e in catalog if (version_key(e["version"]) or ()) > current]


def version_answer(catalog, body):
    """The answer to a version request body (bytes) for this catalogue."""
    try:
        client_version = json.loads(body or b"{}").get("clientVersion", "")
    except (ValueError, AttributeError):
        client_version = ""
    newer = versions_newer_than(catalog, client_version)
    if not newer:
        return UP_TO_DATE
    return {"resultCode": "success", "errorCode": "", "data": {"versions": newer}}


class CatalogHandler(base.Handler):
    """The test server's handler with version answers taken from the catalogue."""

    def _handle(self):
        path = urlsplit(self.path).path
        state = self.server.state
        catalog = state.answer("catalog")
        if path == "/apis/version" and self.command == "GET" and catalog is not None:
            body = self._body()
            state.record({"method": self.command, "path": path,
                          "headers": dict(self.headers.items()),
                          "body": body.decode("utf-8", "replace")})
            return self._send(200, json.dumps(version_answer(catalog, body)).encode())
        if path.startswith("/packages/") and self.command == "GET":
            delay = state.answer("package_delay")
            if delay:
                time.sleep(float(delay))
        return super()._handle()

    do_GET = do_PUT = do_POST = _handle


def main(argv=None):
    return base.main(argv, CatalogHandler, __doc__.splitlines()[0])


if __name__ == "__main__":
    sys.exit(main())
