"""Test update server: a real HTTP(S) server on loopback with scriptable answers.

Run: python3 server.py --root DIR [--port 0] [--cert CERT --key KEY]
It prints "PORT <n>" once it listens, then serves until stopped:

  PUT /apis/token        the token answer of the script
  GET /apis/version      the version answer of the script (a body is read and kept)
  GET /packages/<name>   the file DIR/<name>, or the script's answer for that name

Control endpoints, for the tests:
  PUT  /_control/script    JSON {"token": answer, "version": answer, "packages": {name: answer}}
                           where an answer is {"status": int, "json": value | "body": text,
                           "delay": seconds, "drop": true (close without an answer)};
                           keys left out keep their defaults
  GET  /_control/requests  JSON list of the requests seen: method, path, headers, body
  POST /_control/reset     default script, request log cleared
"""

import argparse
import json
import os
import shutil
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import unquote, urlsplit

DEFAULT_SCRIPT = {
    "token": {"status": 200, "json": {"resultCode": "success", "data": {"token": "test-token-1"}}},
    "version": {"status": 200, "json": {"resultCode": "success", "data": {"versions": []}}},
    "packages": {},
}


class State:
    """The script and the request log, shared by the handler threads."""

    def __init__(self, root):
        self.root = root
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        with self.lock:
            self.script = json.loads(json.dumps(DEFAULT_SCRIPT))
            self.requests = []

    def update(self, script):
        with self.lock:
            for key, value in script.items():
                self.script[key] = value

    def record(self, entry):
        with self.lock:
            self.requests.append(entry)

    def answer(self, key, name=None):
        with self.lock:
            if name is None:
                return self.script.get(key)
            return self.script.get(key, {}).get(name)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QoTestUpdate/1"

    def log_message(self, format, *args):  # keep test output quiet
        pass

    def _body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def _send(self, status, body, content_type="application/json"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def _send_answer(self, answer):
        if answer.get("delay"):
            time.sleep(float(answer["delay"]))
        if answer.get("drop"):
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if "json" in answer:
            body = json.dumps(answer["json"]).encode()
        else:
            body = str(answer.get("body", "")).encode()
        self._send(int(answer.get("status", 200)), body,
                   "application/json" if "json" in answer else "text/plain")

    def _handle(self):
        state = self.server.state
        path = urlsplit(self.path).path
        body = self._body()
        if path.startswith("/_control/"):
            return self._control(path, body)
        # The request line as sent: the handler folds a leading "//" in self.path.
        raw_path = self.requestline.split(" ")[1] if " " in self.requestline else self.path
        state.record({"method": self.command, "path": raw_path,
                      "headers": dict(self.headers.items()),
                      "body": body.decode("utf-8", "replace")})
        if path == "/apis/token" and self.command == "PUT":
            return self._send_answer(state.answer("token"))
        if path == "/apis/version" and self.command == "GET":
            return self._send_answer(state.answer("version"))
        if path.startswith("/packages/") and self.command == "GET":
            return self._package(unquote(path[len("/packages/"):]))
        self._send(404, b'{"resultCode": "fail", "errorCode": "NOTFOUND"}')

    def _package(self, name):
        answer = self.server.state.answer("packages", name)
        if answer is not None:
            return self._send_answer(answer)
        file_path = os.path.join(self.server.state.root, os.path.basename(name))
        if not os.path.isfile(file_path):
            return self._send(404, b"no such package", "text/plain")
        self.send_response(200)
        self.send_header("Content-Type", "application/x-tar")
        self.send_header("Content-Length", str(os.path.getsize(file_path)))
        self.end_headers()
        with open(file_path, "rb") as f:
            shutil.copyfileobj(f, self.wfile, 1 << 20)

    def _control(self, path, body):
        state = self.server.state
        if path == "/_control/script" and self.command == "PUT":
            state.update(json.loads(body))
            return self._send(200, b"{}")
        if path == "/_control/requests" and self.command == "GET":
            with state.lock:
                return self._send(200, json.dumps(state.requests).encode())
        if path == "/_control/reset" and self.command == "POST":
            state.reset()
            return self._send(200, b"{}")
        self._send(404, b"{}")

    do_GET = do_PUT = do_POST = _handle


def main(argv=None, handler=None, description=None):
    """Serves until stopped; handler may be a subclass of Handler with answers of its own."""
    parser = argparse.ArgumentParser(description=description or __doc__.splitlines()[0])
    parser.add_argument("--root", required=True, help="folder of the package files")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cert", help="certificate (PEM) to serve HTTPS")
    parser.add_argument("--key", help="private key (PEM) of the certificate")
    args = parser.parse_args(argv)
    server = ThreadingHTTPServer(("127.0.0.1", args.port), handler or Handler)
    server.daemon_threads = True
    server.state = State(args.root)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT", server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
