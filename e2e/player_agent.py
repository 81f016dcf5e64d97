"""The player's side of the update cycle, run in the host's Python.

The test player (MivoPlayer.exe under Wine) relays each word the launcher sends
to this agent and sends back what it answers. The agent answers the way the
real player does, from the update client module `upkit`:

  "update"    get_update_version: 1 "required", -1 "impossible", -2 "failed",
              anything else "latest"
  "doupdate"  do_update: True "ok", False "fail"
  "noupdate"  "ok"

upkit runs with the player's environment of this host: QO_DRIVE_C names the
Wine prefix's drive_c, QO_WINREG_FILE the registry file of the winreg
stand-in. With --wine, every version upkit stages is also written to the Wine
registry, so the launcher and the updater see the version the player sees, and
after each "doupdate" the staging record's digest (HKLM "StagingRecord") is
copied there too, before the launcher gets the answer.
"""
import argparse
import os
import socket
import subprocess
import sys
import time

ANSWERS_TO_UPDATE = {1: "required", -1: "impossible", -2: "failed"}

# The two per-user records of the installed version (upkit writes the same two).
VERSION_KEYS = (r"HKCU\SOFTWARE\OrvoSoft\Quelto Player",
                r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quelto Player")
# Where upkit keeps the SHA-256 of its staging record.
RECORD_KEY = r"SOFTWARE\OrvoSoft\Quelto Player"
RECORD_VALUE = "StagingRecord"


def answer_to_update(result):
    return ANSWERS_TO_UPDATE.get(result, "latest")


def wine_reg(wine_cmd, args, attempts=3):
    """Wine's reg tool; under load it now and then ends with 1 having written nothing, so a
    failed write is tried again. The last exit code."""
    for _ in range(attempts):
        done = subprocess.run(wine_cmd + ["reg"] + args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, check=False, timeout=120)
        if done.returncode == 0:
            break
    return done.returncode


def wine_registry_writer(upkit, wine_cmd):
    """registry_writer for upkit: its own two records, then the same in Wine's registry."""

    def write(version):
        upkit.write_registry_version(version)
        upkit.write_registry_control_panel_version(version)
        for key in VERSION_KEYS:
            returncode = wine_reg(wine_cmd, ["add", key, "/v", "DisplayVersion", "/t", "REG_SZ",
                                             "/d", version, "/f"])
            if returncode != 0:
                say(f"registry write of {version} to {key} failed ({returncode})")
        say(f"registry now {version}")
    return write


def wine_record_mirror(wine_cmd):
    """Copies the staging record's digest from the player's registry to Wine's (or removes it
    there when the player's registry has none)."""
    import winreg

    def mirror():
        try:
            with winreg.OpenKey(winreg.HKEY_LOCAL_MACHINE, RECORD_KEY, 0, winreg.KEY_READ) as key:
                digest = winreg.QueryValueEx(key, RECORD_VALUE)[0]
        except OSError:
            digest = None
        key = "HKLM\\" + RECORD_KEY
        args = (["add", key, "/v", RECORD_VALUE, "/t", "REG_SZ", "/d", digest, "/f"] if digest
                else ["delete", key, "/v", RECORD_VALUE, "/f"])
        returncode = wine_reg(wine_cmd, args)
        if digest and returncode != 0:
            say(f"registry write of the staging record's digest failed ({returncode})")
        say(f"staging record digest {digest or 'none'}")
    return mirror


def say(text):
    print(f"agent: {text}", flush=True)


class Agent:
    def __init__(self, upkit, update_delay=0.0, after_update=None):
        self.upkit = upkit
        self.update_delay = update_delay
        self.after_update = after_update

    def answer(self, word):
        if word == "update":
            if self.update_delay:
                time.sleep(self.update_delay)
            return answer_to_update(self.upkit.get_update_version())
        if word == "doupdate":
            staged = self.upkit.do_update()
            if self.after_update:
                self.after_update()
            return "ok" if staged else "fail"
        if word == "noupdate":
            return "ok"
        return "unknown"

    def serve_link(self, conn):
        """One relay link: a word per receive, one answer each."""
        while True:
            try:
                data = conn.recv(1024)
            except OSError:
                return
            if not data:
                return
            word = data.decode("ascii", "replace")
            say(f"word {word}")
            reply = self.answer(word)
            say(f"{word} -> {reply}")
            try:
                conn.sendall(reply.encode("ascii"))
            except OSError:
                say("link lost before the answer")
                return

    def serve(self, server):
        while True:
            conn, _ = server.accept()
            say("link opened")
            with conn:
                self.serve_link(conn)
            say("link closed")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--ready-file", help="written with the port once the agent listens")
    parser.add_argument("--update-delay", type=float, default=0.0,
                        help="seconds to wait before answering 'update'")
    parser.add_argument("--wine", nargs=argparse.REMAINDER,
                        help="command that runs a Windows program in the prefix (last option)")
    args = parser.parse_args()
    for name in ("QO_DRIVE_C", "QO_WINREG_FILE"):
        if name not in os.environ:
            sys.exit(f"player_agent: {name} must be set")
    import upkit
    after_update = None
    if args.wine:
        upkit.registry_writer = wine_registry_writer(upkit, args.wine)
        after_update = wine_record_mirror(args.wine)
    with socket.create_server(("127.0.0.1", args.port)) as server:
        port = server.getsockname()[1]
        if args.ready_file:
            with open(args.ready_file + ".tmp", "w") as f:
                f.write(str(port))
            os.replace(args.ready_file + ".tmp", args.ready_file)
        say(f"listening on {port}")
        Agent(upkit, args.update_delay, after_update).serve(server)


if __name__ == "__main__":
    main()
