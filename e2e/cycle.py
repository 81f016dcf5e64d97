"""The sandbox of the end-to-end update cycle, shared by the test and the demo.

A Wine prefix of its own (made by the harness's wrapper testing/wine/qo-wine,
with a private Xvfb while a session is up), the version-aware update server on
loopback, and the player's agent (player_agent.py) in the host's Python with
the real upkit. The sandbox installs the product into the prefix, publishes
versions, starts the launcher, answers message boxes, follows the processes
and reads back files, the registry and the three logs.

Everything it starts it ends again in close(), also after failures: host
processes by their Popen objects, Wine (programs, wineserver, Xvfb, keeper)
through the wrapper's --stop.
"""

import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
E2E = os.path.join(REPO, "e2e")
QO_WINE = os.path.join(REPO, "testing", "wine", "qo-wine")
sys.path.insert(0, os.path.join(REPO, "updateserver"))
sys.path.insert(0, os.path.join(REPO, "playerside", "hoststubs"))

from testserver import make_package  # noqa: E402

INSTALL = r"C:\Program Files (x86)\Quelto Player"
DATA = r"C:\ProgramData\Quelto Player"
TEMP = r"C:\Windows\Temp"
LOGS = DATA + r"\Logs"
PRODUCT_KEY = r"SOFTWARE\OrvoSoft\Quelto Player"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Quelto Player"
SQM_KEY = r"SOFTWARE\Microsoft\SQMClient"
VERSION_RECORDS = ("HKCU\\" + PRODUCT_KEY, "HKCU\\" + UNINSTALL_KEY)
PLAYER_PORT = 8124
LAUNCHER_CAPTION = "qolauncher"

_LOG_PREFIX = re.compile(r"^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] ")


class CycleError(AssertionError):
    pass


def wait_until(what, condition, timeout, step=0.2):
    """Polls condition() until it gives a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise CycleError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(step)


def _alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return False
    return state not in ("Z", "X")


def _port_free(port):
    import socket
    with socket.socket() as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            return False
    return True


class Sandbox:
    """One Wine prefix with the product, a server and the player's agent.

    out:  the build's output root (bin/ with the Windows programs, python/ with the modules,
          python-test/ with the test build of upkit that reads the server address override)
    work: a folder of this sandbox (prefix, logs of the host processes, registry file)
    """

    def __init__(self, out, work, python=None, display=None):
        self.out = os.path.abspath(out)
        self.bin = os.path.join(self.out, "bin")
        self.work = os.path.abspath(work)
        self.python = python or sys.executable
        self.wine_root = os.path.join(self.work, "wine")
        self.prefix = os.path.join(self.wine_root, "prefix")
        self.drive_c = os.path.join(self.prefix, "drive_c")
        self.registry_file = os.path.join(self.work, "registry.json")
        # With a display of the user's, Wine runs on it directly (the wrapper would give it
        # a private Xvfb); otherwise through the wrapper's test session.
        self.user_display = display
        self.wine_cmd = ["wine"] if display else [QO_WINE]
        self.server = None
        self.server_port = None
        self.agent = None
        self._host_procs = []
        self.catalog = []
        os.makedirs(self.work, exist_ok=True)
        for name in ("qolauncher.exe", "Patchrun.exe", "MivoPlayer.exe", "msgbox_helper.exe",
                     "qo_sleeper.exe"):
            if not os.path.isfile(os.path.join(self.bin, name)):
                raise CycleError(f"{name} is not built in {self.bin}")
        os.environ["QO_WINREG_FILE"] = self.registry_file

    # ----- Wine -------------------------------------------------------------

    def wine_env(self, **extra):
        env = dict(os.environ, QO_WINE_ROOT=self.wine_root)
        if self.user_display:
            # The wrapper's settings, spelled out for runs on the user's display.
            env.update(WINEPREFIX=self.prefix, WINEARCH="win64", WINEDEBUG="-all",
                       WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
                       TMPDIR=os.path.join(self.wine_root, "tmp"), DISPLAY=self.user_display)
        env.update(extra)
        return env

    def wine(self, *args, cwd=None, timeout=120, check=True):
        """Runs a Windows program (or a wrapper command) to its end; CompletedProcess."""
        done = subprocess.run([*self.wine_cmd, *args], cwd=cwd, env=self.wine_env(),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              errors="replace", timeout=timeout)
        if check and done.returncode != 0:
            raise CycleError(f"{' '.join(self.wine_cmd + list(args))} failed ({done.returncode}): "
                             f"{done.stderr.strip()}")
        return done

    def wine_start(self, *args, cwd=None, log=None):
        """Starts a Windows program in the background; its Popen (stdout into log)."""
        out = open(log, "ab") if log else subprocess.DEVNULL
        proc = subprocess.Popen([*self.wine_cmd, *args], cwd=cwd, env=self.wine_env(),
                                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        if log:
            out.close()
        self._host_procs.append(proc)
        return proc

    def make_prefix(self, fresh=False):
        """Makes the prefix (once; again when fresh). Seconds it took."""
        started = time.monotonic()
        self.stop_session()
        if fresh:
            shutil.rmtree(self.wine_root, ignore_errors=True)
        subprocess.run([QO_WINE, "--prefix"], env=self.wine_env(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, check=True, timeout=600)
        return time.monotonic() - started

    def start_session(self):
        """Xvfb, persistent wineserver, Wine's background processes, keeper (the wrapper's
        test session); on the user's display a persistent wineserver only."""
        if not self.user_display:
            self.wine("--start", os.path.join(self.bin, "qo_sleeper.exe"), timeout=300)
            return
        self.stop_session()
        quiet = dict(env=self.wine_env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-p"], check=True, timeout=60, **quiet)
        subprocess.run(["wine", "cmd", "/c", "exit", "0"], timeout=120, **quiet)

    def stop_session(self):
        if not os.path.isdir(self.prefix):
            return
        quiet = dict(env=self.wine_env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
        if self.user_display:
            subprocess.run(["wineserver", "-k"], timeout=60, **quiet)
            subprocess.run(["wineserver", "-w"], timeout=60, **quiet)
        else:
            subprocess.run([QO_WINE, "--stop"], timeout=120, **quiet)

    def display(self):
        """The X display the programs use (":N"), or None."""
        if self.user_display:
            return self.user_display
        try:
            with open(os.path.join(self.wine_root, "session", "display")) as f:
                return ":" + f.read().strip()
        except OSError:
            return None

    def wine_processes(self):
        """[(pid, command line)] of the running processes of this prefix."""
        found = []
        marker = ("WINEPREFIX=" + self.prefix).encode()
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or not _alive(entry):
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if marker not in f.read().split(b"\0"):
                        continue
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    cmd = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
            except OSError:
                continue
            found.append((int(entry), cmd))
        return found

    def running(self, exe_name):
        """Processes of the prefix whose command line names exe_name."""
        return [p for p in self.wine_processes() if exe_name.lower() in p[1].lower()]

    # ----- paths and files --------------------------------------------------

    def host_path(self, windows_path):
        """The host path of a C: path, each part spelled as it exists (Windows ignores case)."""
        parts = [p for p in windows_path[3:].split("\\") if p]
        path = self.drive_c
        for part in parts:
            match = part
            if os.path.isdir(path):
                for name in os.listdir(path):
                    if name.lower() == part.lower():
                        match = name
                        break
            path = os.path.join(path, match)
        return path

    def read(self, windows_path):
        with open(self.host_path(windows_path), "rb") as f:
            return f.read()

    def exists(self, windows_path):
        return os.path.exists(self.host_path(windows_path))

    def write(self, windows_path, data):
        path = self.host_path(windows_path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def temp_entries(self):
        return sorted(os.listdir(self.host_path(TEMP)))

    # ----- product state ----------------------------------------------------

    def reset_product(self):
        """No product files, no staging entries, an empty player registry (Wine must be down)."""
        for folder in (INSTALL, r"C:\Program Files\Quelto Player", DATA):
            shutil.rmtree(self.host_path(folder), ignore_errors=True)
        temp = self.host_path(TEMP)
        shutil.rmtree(temp, ignore_errors=True)
        os.makedirs(temp)
        for path in (self.registry_file, self.registry_file + ".lock"):
            if os.path.exists(path):
                os.remove(path)
        for name in ("agent.log", "server.log", "helper.log", "launcher.log"):
            path = os.path.join(self.work, name)
            if os.path.exists(path):
                os.remove(path)

    def install(self, version, program_files, data_files, player_ini):
        """The product as the installer leaves it: programs, the test player, data files,
        DisplayVersion in both records (Wine's registry and the player's)."""
        for name in ("qolauncher.exe", "Patchrun.exe", "MivoPlayer.exe"):
            with open(os.path.join(self.bin, name), "rb") as f:
                self.write(INSTALL + "\\" + name, f.read())
        self.write(INSTALL + r"\testplayer.ini", player_ini.encode())
        for rel, data in program_files.items():
            self.write(INSTALL + "\\" + rel.replace("/", "\\"), data)
        for rel, data in data_files.items():
            self.write(DATA + "\\" + rel.replace("/", "\\"), data)
        self.set_registry_version(version)

    def set_registry_version(self, version, machine_id="{5A1B2C3D-0000-4000-8000-00000000E2E0}"):
        reg = os.path.join(self.work, "install.reg")
        lines = ["Windows Registry Editor Version 5.00", ""]
        for key in VERSION_RECORDS:
            lines += [f"[{key.replace('HKCU', 'HKEY_CURRENT_USER')}]",
                      f'"DisplayVersion"="{version}"', ""]
        lines += [f"[HKEY_LOCAL_MACHINE\\{SQM_KEY}]", f'"MachineId"="{machine_id}"', ""]
        with open(reg, "w", newline="\r\n") as f:
            f.write("\n".join(lines))
        self.wine("regedit", "/S", "Z:" + reg.replace("/", "\\"))
        import winreg
        for hive, key, name, value in ((winreg.HKEY_CURRENT_USER, PRODUCT_KEY, "DisplayVersion", version),
                                       (winreg.HKEY_CURRENT_USER, UNINSTALL_KEY, "DisplayVersion", version),
                                       (winreg.HKEY_LOCAL_MACHINE, SQM_KEY, "MachineId", machine_id)):
            with winreg.CreateKey(hive, key) as handle:
                winreg.SetValueEx(handle, name, 0, winreg.REG_SZ, value)

    def wine_registry_version(self, key):
        """DisplayVersion of a record in Wine's registry, or None."""
        done = self.wine("reg", "query", key, "/v", "DisplayVersion", check=False)
        for line in done.stdout.splitlines():
            fields = line.split()
            if len(fields) >= 3 and fields[0] == "DisplayVersion":
                return fields[-1]
        return None

    def player_registry_version(self, key):
        """DisplayVersion of a record in the player's registry (winreg stand-in), or None."""
        import winreg
        try:
            with winreg.OpenKey(winreg.HKEY_CURRENT_USER, key.split("\\", 1)[1], 0,
                                winreg.KEY_READ) as handle:
                return winreg.QueryValueEx(handle, "DisplayVersion")[0]
        except OSError:
            return None

    # ----- the update server ------------------------------------------------

    def start_server(self):
        root = os.path.join(self.work, "packages")
        shutil.rmtree(root, ignore_errors=True)
        os.makedirs(root)
        self.package_root = root
        self.catalog = []
        log = open(os.path.join(self.work, "server.log"), "ab")
        self.server = subprocess.Popen([self.python, os.path.join(E2E, "update_server.py"),
                                        "--root", root], stdout=subprocess.PIPE, stderr=log,
                                       stdin=subprocess.DEVNULL, text=True)
        log.close()
        self._host_procs.append(self.server)
        line = self.server.stdout.readline().split()
        if len(line) != 2 or line[0] != "PORT":
            raise CycleError("the update server did not start")
        self.server_port = int(line[1])
        self.base_url = f"http://127.0.0.1:{self.server_port}"
        self.control("PUT", "/_control/script", {"catalog": []})

    def stop_server(self):
        """The server goes away; its port then refuses connections."""
        if self.server and self.server.poll() is None:
            self.server.terminate()
            self.server.wait(10)

    def control(self, method, path, payload=None):
        import urllib.request
        data = json.dumps(payload).encode() if payload is not None else None
        request = urllib.request.Request(self.base_url + path, data=data, method=method)
        with urllib.request.urlopen(request, timeout=10) as response:
            return json.loads(response.read() or b"null")

    def publish(self, version, files, delete=(), break_hash=False, **script):
        """Builds the version's package from a release folder with tools/make-package, as a
        studio does, and adds the entry it prints to the server's catalogue.

        files: {path below the version folder: bytes}, each below "Program Files/Quelto Player/"
        or "ProgramData/Quelto Player/"; delete: the version's retirements.
        break_hash: announce a digest that does not match the package."""
        release = os.path.join(self.work, "releases", version)
        shutil.rmtree(release, ignore_errors=True)
        trees = {"Program Files/Quelto Player/": os.path.join(release, "program"),
                 "ProgramData/Quelto Player/": os.path.join(release, "data")}
        for rel, data in files.items():
            below = next(b for b in trees if rel.startswith(b))
            path = os.path.join(trees[below], *rel[len(below):].split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        program, data = (folder if os.path.isdir(folder) else None for folder in trees.values())
        entry = make_package(version, self.package_root, f"{self.base_url}/packages/", program, data, delete)
        if break_hash:
            entry["tarFileHash"] = entry["tarFileHash"][::-1]
        self.catalog.append(entry)
        self.control("PUT", "/_control/script", dict(script, catalog=self.catalog))

    def server_requests(self):
        return self.control("GET", "/_control/requests")

    def point_player_at(self, base_url):
        self.write(TEMP + r"\mivo_player.url", f"# test update server\r\nupdate: {base_url}\r\n".encode())

    # ----- the player's agent -----------------------------------------------

    def start_agent(self, update_delay=0.0):
        ready = os.path.join(self.work, "agent.port")
        if os.path.exists(ready):
            os.remove(ready)
        env = self.wine_env(QO_DRIVE_C=self.drive_c, QO_WINREG_FILE=self.registry_file,
                   PYTHONUNBUFFERED="1",
                   PYTHONPATH=os.pathsep.join([os.path.join(self.out, "python-test"),
                                               os.path.join(self.out, "python"),
                                               os.path.join(REPO, "playerside"),
                                               os.path.join(REPO, "playerside", "hoststubs")]))
        log = open(os.path.join(self.work, "agent.log"), "ab")
        self.agent = subprocess.Popen(
            [self.python, os.path.join(E2E, "player_agent.py"), "--ready-file", ready,
             "--update-delay", str(update_delay), "--wine", *self.wine_cmd],
            env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        log.close()
        self._host_procs.append(self.agent)
        port = wait_until("the player's agent", lambda: self._agent_port(ready), 60)
        self.agent_port = port
        return port

    def _agent_port(self, ready):
        if self.agent.poll() is not None:
            raise CycleError(f"the player's agent ended: {self.agent_log()[-2000:]}")
        try:
            with open(ready) as f:
                return int(f.read())
        except (OSError, ValueError):
            return None

    def agent_log(self):
        try:
            with open(os.path.join(self.work, "agent.log"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def agent_answers(self):
        """[(word, answer)] in the order the agent gave them."""
        return re.findall(r"^agent: (\w+) -> (\w*)$", self.agent_log(), re.M)

    def player_ini(self, **settings):
        lines = ["# test player of the end-to-end cycle: the player's agent answers",
                 f"relay=127.0.0.1:{self.agent_port}"]
        lines += [f"{k}={v}" for k, v in settings.items()]
        return "\r\n".join(lines) + "\r\n"

    # ----- the cycle --------------------------------------------------------

    def wait_player_port_free(self, timeout=180):
        """The player's fixed port is the machine's: another test's player may hold it."""
        wait_until(f"port {PLAYER_PORT} to be free", lambda: _port_free(PLAYER_PORT), timeout, 1)

    def start_launcher(self):
        """As a user starts it: from the install folder, which becomes its current directory."""
        return self.wine_start(INSTALL + r"\qolauncher.exe", cwd=self.host_path(INSTALL),
                               log=os.path.join(self.work, "launcher.log"))

    def answer_box(self, button, timeout_ms=180000):
        """Starts the message-box helper for the launcher's next box; its Popen (stdout: text)."""
        proc = subprocess.Popen([*self.wine_cmd, os.path.join(self.bin, "msgbox_helper.exe"),
                                 LAUNCHER_CAPTION, button, str(timeout_ms)],
                                env=self.wine_env(), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self._host_procs.append(proc)
        return proc

    @staticmethod
    def box_text(proc, timeout):
        """The text of the box the helper answered, as the program gave it (the helper's
        console output turns each LF into CR LF: undone here)."""
        out, _ = proc.communicate(timeout=timeout)
        if proc.returncode != 0:
            raise CycleError(f"no launcher message box was answered (helper status {proc.returncode})")
        return out.decode("utf-8", "replace").replace("\r\n", "\n").rstrip("\n")

    def wait_launcher_gone(self, timeout):
        wait_until("the launcher to end", lambda: not self.running("qolauncher.exe"), timeout, 0.5)

    def log_texts(self, program):
        """The log lines of "Launcher", "Updater" or "CPlayer", time prefixes removed, in order."""
        texts = []
        for path in sorted(glob.glob(os.path.join(self.host_path(LOGS), f"{program}_*.txt"))):
            with open(path, "rb") as f:
                raw = f.read().decode("utf-8", "replace")
            for line in raw.replace("\r", "").split("\n"):
                text = _LOG_PREFIX.sub("", line, count=1)
                if text.strip():
                    texts.append(text)
        return texts

    def log_files(self):
        return sorted(glob.glob(os.path.join(self.host_path(LOGS), "*.txt")))

    def find_windows(self, title):
        """X window ids of the visible windows titled exactly title (needs a display)."""
        display = self.display()
        if not display:
            return []
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$"],
                               env=dict(os.environ, DISPLAY=display), capture_output=True,
                               text=True, timeout=30)
        return found.stdout.split()

    def screenshot(self, path, title=None):
        """PNG of the visible window titled title (of the whole screen without one).
        True when a picture was saved."""
        display = self.display()
        if not display:
            return False
        target = "root"
        if title:
            ids = self.find_windows(title)
            if not ids:
                return False
            target = ids[-1]
        shot = subprocess.run(["import", "-window", target, path],
                              env=dict(os.environ, DISPLAY=display), capture_output=True, timeout=60)
        return shot.returncode == 0 and os.path.isfile(path)

    # ----- the end ----------------------------------------------------------

    def end_host_processes(self):
        for proc in reversed(self._host_procs):
            if proc.poll() is None:
                proc.terminate()
        for proc in reversed(self._host_procs):
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
            if proc.stdout:
                proc.stdout.close()
        self._host_procs = []
        self.agent = self.server = None

    def close(self):
        """Ends everything this sandbox started."""
        self.end_host_processes()
        self.stop_session()

    def leftovers(self):
        """Processes of this sandbox still running (Wine's, and ours)."""
        return self.wine_processes()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def isolate_network():
    """Re-runs this program in a network namespace of its own, with its own loopback.

    The player's port 8124 is fixed: a launcher of another test running at the same time
    (another build tree, another prefix) would otherwise reach this sandbox's player, or
    this launcher theirs. Without the means (unshare, ip, the right to make a namespace)
    the program goes on as it is and only waits for the port to be free."""
    if os.environ.get("QO_E2E_NETNS") or not (shutil.which("unshare") and shutil.which("ip")):
        return
    for flags in (["--net"], ["--user", "--map-root-user", "--net"]):
        probe = subprocess.run(["unshare", *flags, "ip", "link", "set", "lo", "up"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if probe.returncode == 0:
            os.environ["QO_E2E_NETNS"] = "1"
            sys.stdout.flush()
            os.execvp("unshare", ["unshare", *flags, "sh", "-c", 'ip link set lo up && exec "$@"',
                                  "sh", sys.executable, *sys.argv])
    print("[e2e] no network namespace: sharing port 8124 with the machine", flush=True)


def on_termination_close(sandbox):
    """A SIGTERM (CTest's time-out, a Ctrl-C of make) still ends the sandbox's processes."""
    def handler(signum, frame):
        sandbox.close()
        sys.exit(128 + signum)
    signal.signal(signal.SIGTERM, handler)
    signal.signal(signal.SIGINT, handler)
