"""Package servers that stall, against a build of the module whose download
limits are short (QO_TEST_PACKAGE_LIMITS names them: connect, each wait)."""

import os
import socket
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import upkit_env  # noqa: E402
from upkit_env import upkit  # noqa: E402

CONNECT_LIMIT, READ_LIMIT = (float(v) for v in os.environ["QO_TEST_PACKAGE_LIMITS"].split(","))
# A stalled run ends after one limit; the rest of the run (token, version
# request, log records) and a busy machine get a generous allowance on top.
BOUND = CONNECT_LIMIT + READ_LIMIT + 10
# A stalling server goes quiet for this long before it gives up and closes, so
# that a download without limits fails the bound instead of hanging the test.
MINUTE = 60
assert MINUTE > BOUND


class PackageServer:
    """A loopback package server for one connection, with a way of answering:

    - "connect": its accept queue is full, so a connection is never set up;
    - "silent": accepts, reads the request, never answers;
    - "status": sends the first byte of the status line, the next a minute later;
    - "body": sends the headers and one byte of the body, the next a minute later;
    - "paced": sends the whole answer in pieces, each after a quarter of the
      read limit, so the transfer takes longer than the read limit.
    """

    def __init__(self, behaviour, body=b"x" * 64, pieces=6):
        self.behaviour = behaviour
        self.answer = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body) + body
        self.pieces = pieces
        self._quit = threading.Event()
        self._listener = socket.socket()
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(0)
        self.url = "http://127.0.0.1:%d/packages/1.1.3.3.tar" % self._listener.getsockname()[1]
        self._held = []
        self._thread = None
        if behaviour == "connect":
            # The one connection a zero backlog queues; the kernel drops later attempts.
            self._held.append(socket.create_connection(self._listener.getsockname()))
        else:
            self._thread = threading.Thread(target=self._serve, daemon=True)
            self._thread.start()

    def close(self):
        self._quit.set()
        for s in self._held + [self._listener]:
            try:
                s.shutdown(socket.SHUT_RDWR)  # wakes a thread blocked on it
            except OSError:
                pass
        if self._thread:
            self._thread.join(MINUTE)
        for s in self._held + [self._listener]:
            s.close()

    def _serve(self):
        self._listener.settimeout(MINUTE)
        try:
            connection, _ = self._listener.accept()
        except OSError:
            return
        self._held.append(connection)
        with connection:
            connection.settimeout(MINUTE)
            request = b""
            while b"\r\n\r\n" not in request:
                piece = connection.recv(4096)
                if not piece:
                    return
                request += piece
            try:
                self._answer(connection)
            except OSError:
                return  # the client gave up first

    def _answer(self, connection):
        if self.behaviour == "paced":
            step = -(-len(self.answer) // self.pieces)
            for start in range(0, len(self.answer), step):
                if self._quit.wait(READ_LIMIT / 4):
                    return
                connection.sendall(self.answer[start:start + step])
            return
        first = {"silent": 0, "status": 1,
                 "body": self.answer.index(b"\r\n\r\n") + 5}[self.behaviour]
        connection.sendall(self.answer[:first])
        self._quit.wait(MINUTE)


class Stalls(upkit_env.ServerCase):
    def serve(self, behaviour, **options):
        server = PackageServer(behaviour, **options)
        self.addCleanup(server.close)
        return server

    def test_stalled_download_fails_within_the_limits(self):
        cases = [  # (behaviour, class of the request error)
            ("connect", "ConnectTimeout"),
            ("silent", "ReadTimeout"),
            ("status", "ReadTimeout"),
            ("body", "ConnectionError"),
        ]
        for behaviour, error in cases:
            with self.subTest(behaviour=behaviour):
                self.clear_logs()
                stalling = self.serve(behaviour)
                self.serve_versions([{"version": "1.1.3.3", "tarFilePath": stalling.url,
                                      "tarFileHash": "0" * 64, "deleteFiles": []}])
                started = time.monotonic()
                result = upkit.do_update()
                elapsed = time.monotonic() - started
                self.assertIs(result, False)
                self.assertLess(elapsed, BOUND)
                logs = self.logs()
                self.assertEqual(logs[-3:], ["download try ....... ", "download fail: " + error,
                                             "do update .... NOK"])
                self.assertFalse(os.path.exists(self.temp("1.1.3.3.tar")))

    def test_limit_is_per_wait_not_per_transfer(self):
        url, digest = self.server.add_package("1.1.3.3", {"ProgramData/Quelto Player/a.txt": b"a"})
        package = self.read(os.path.join(self.server.root, "1.1.3.3.tar"))
        paced = self.serve("paced", body=package)
        self.serve_versions([{"version": "1.1.3.3", "tarFilePath": paced.url,
                              "tarFileHash": digest, "deleteFiles": []}])
        # The whole answer took longer than the read limit, each wait less.
        self.assertIs(upkit.do_update(), True)
        self.assertEqual(self.read(self.temp("1.1.3.3", "ProgramData", "Quelto Player", "a.txt")),
                         b"a")


if __name__ == "__main__":
    unittest.main()
