"""The whole update cycle for a person to watch (make demo).

In a fresh Wine prefix below the build folder: installs the product at 1.0.0.0,
publishes two versions on a test update server on loopback, points the player
at it and starts the launcher. The player (the test double) relays the
launcher's words to the player's agent, which answers them with the real upkit.
With a display the user answers the launcher's question; without one the demo
runs under Xvfb and answers Yes itself. It ends with a short report.

Run: python3 demo/demo.py --out BUILD [--work DIR] [--headless] [--keep-prefix]
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "e2e"))

import cycle  # noqa: E402
import release  # noqa: E402
from cycle import DATA, INSTALL, LOGS, VERSION_RECORDS, CycleError, wait_until  # noqa: E402

# Pauses that let a person (and the screenshots) see each stage.
UPDATE_ANSWER_DELAY = 3.0   # the splash shows "(2/3) Checking for updates..."
PACKAGE_DELAY = 4.0         # each download takes this long: the progress bar moves
PLAYER_WINDOW_DELAY_MS = 8000  # the restarted launcher's splash stays up this long
EXTRA_DATA_FILES = 150      # the updater's window stays up while it moves them


def say(text=""):
    print(text, flush=True)


def usable_display():
    display = os.environ.get("DISPLAY")
    if not display or not shutil.which("xdpyinfo"):
        return None
    ok = subprocess.run(["xdpyinfo"], env=dict(os.environ, DISPLAY=display),
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    return display if ok else None


class Demo:
    def __init__(self, sandbox, shots, interactive):
        self.sb = sandbox
        self.shots_dir = shots
        self.interactive = interactive
        self.shots = []
        self.started = time.monotonic()

    def stamp(self, text):
        say(f"[{time.monotonic() - self.started:6.1f} s] {text}")

    def shoot(self, name, title, timeout=60):
        """Waits for the window, saves its picture; the path or None."""
        path = os.path.join(self.shots_dir, name + ".png")
        try:
            wait_until(f"the window '{title}'", lambda: self.sb.screenshot(path, title), timeout, 0.1)
        except CycleError as error:
            self.stamp(f"no screenshot {name}: {error}")
            return None
        self.shots.append((name, path))
        self.stamp(f"screenshot {path}")
        return path

    def prepare(self, fresh):
        sb = self.sb
        self.stamp("making the Wine prefix" + (" (fresh)" if fresh else ""))
        seconds = sb.make_prefix(fresh=fresh)
        self.stamp(f"prefix ready ({seconds:.0f} s): {sb.prefix}")
        sb.reset_product()
        sb.wait_player_port_free()
        sb.start_session()
        self.stamp(f"Wine up on display {sb.display()}")
        sb.start_server()
        sb.start_agent(update_delay=UPDATE_ANSWER_DELAY)
        sb.install(release.BASE_VERSION, release.INSTALLED_PROGRAM_FILES, release.INSTALLED_DATA_FILES,
                   sb.player_ini(player_window_delay_ms=PLAYER_WINDOW_DELAY_MS))
        self.stamp(f"installed {release.BASE_VERSION} into {sb.host_path(INSTALL)}")
        self.versions = release.published_versions(sb.bin, EXTRA_DATA_FILES)
        for version, files, delete in self.versions:
            sb.publish(version, files, delete, package_delay=PACKAGE_DELAY)
            self.stamp(f"published {version}: {len(files)} files, retires {delete[0]}")
        sb.point_player_at(sb.base_url)
        self.registry_before = [sb.wine_registry_version(k) for k in VERSION_RECORDS]

    def run(self):
        sb = self.sb
        sb.start_launcher()
        self.stamp("launcher started")
        # Once the splash is up, give its labels a moment to paint before the picture.
        wait_until("the splash", lambda: bool(sb.find_windows("Quelto AI")), 60, 0.1)
        time.sleep(1.0)
        self.shoot("1-splash", "Quelto AI")
        if self.interactive:
            say("\n    >>> Answer the launcher's question on your screen. <<<\n")
            wait_until("the user's answer", lambda: self._answered(), 600, 0.5)
        else:
            self.shoot("2-question", "qolauncher")
            text = sb.box_text(sb.answer_box("yes"), 180)
            self.stamp("answered Yes to: " + text.replace("\n", " / "))
        if not self._update_chosen():
            self.stamp("no update chosen")
            sb.wait_launcher_gone(180)
            return False
        # The bar is worth looking at once the first version is staged.
        wait_until("the first staged version", lambda: sb.exists(cycle.TEMP + "\\" + release.FIRST), 240)
        time.sleep(2.5)
        self.shoot("3-update-progress", "Quelto AI")
        self.shoot("4-updater", "QO Updater", timeout=240)
        wait_until("the restarted launcher", lambda: len(self._banners()) >= 2, 240, 0.2)
        time.sleep(UPDATE_ANSWER_DELAY + 1.5)
        self.shoot("5-splash-after-restart", "Quelto AI")
        wait_until("the second answer to 'update'",
                   lambda: len([1 for w, _ in sb.agent_answers() if w == "update"]) >= 2, 240)
        sb.wait_launcher_gone(240)
        self.stamp("the restarted launcher ended; the updated player runs on")
        return True

    def _update_chosen(self):
        wait_until("the launcher's next word", self._answered, 600, 0.5)
        return "word doupdate" in self.sb.agent_log()

    def _answered(self):
        """After 'update': either 'doupdate' (Yes) or 'noupdate' (No, or no update) was sent."""
        log = self.sb.agent_log()
        return "word doupdate" in log or "word noupdate" in log or \
            any(w == "update" and a not in ("required",) for w, a in self.sb.agent_answers())

    def _banners(self):
        return [t for t in self.sb.log_texts("Launcher") if "Start QueltoLauncher" in t]

    def report(self, updated):
        sb = self.sb
        say("\n================ Quelto Player update demo: report ================")
        say(f"Sandbox: Wine prefix {sb.prefix}")
        say(f"         update server {sb.base_url}, player's agent on port {sb.agent_port}")
        say("\nInstalled by the update (published files now in place, 'ORVO' marker stripped):")
        expected = release.expected_installed(self.versions)
        shown = [p for p in expected if "album" not in p]
        for path in shown:
            state = "ok" if sb.exists(path) and sb.read(path) == expected[path] else "MISSING/DIFFERENT"
            say(f"  {state:4} {path}")
        covers = [p for p in expected if "album" in p]
        fine = sum(1 for p in covers if sb.exists(p) and sb.read(p) == expected[p])
        say(f"  {'ok' if fine == len(covers) else 'MISSING':4} {DATA}\\album\\cover*.dat ({fine} of {len(covers)})")
        say("Retired by the deletion lists:")
        for path in release.RETIRED_FILES:
            say(f"  {'gone' if not sb.exists(path) else 'STILL THERE'} {path}")
        left = [n for n in sb.temp_entries() if n.endswith(".tar") or n.lower() == "mz_versions.txt"
                or n.endswith("_deletes.txt")]
        for version in (release.FIRST, release.SECOND):
            folder = sb.host_path(cycle.TEMP + "\\" + version)
            if os.path.isdir(folder):
                files = sum(len(f) for _, _, f in os.walk(folder))
                left.append(f"{version}\\ ({files} files" + (", emptied folders only)" if not files else ")"))
        say(f"Staging left in C:\\Windows\\Temp: {', '.join(left) if left else 'nothing'}")
        after = [sb.wine_registry_version(k) for k in VERSION_RECORDS]
        say("\nRegistry DisplayVersion, before -> after:")
        for key, before, now in zip(VERSION_RECORDS, self.registry_before, after):
            say(f"  {key}: {before} -> {now}")
        say(f"\nLogs ({LOGS}):")
        for path in sb.log_files():
            say(f"  {path}")
        say(f"  (host side: agent {os.path.join(sb.work, 'agent.log')}, "
            f"server {os.path.join(sb.work, 'server.log')})")
        say("\nScreenshots:")
        for name, path in self.shots:
            say(f"  {name}: {path}")
        say(f"\nUpdate {'applied' if updated else 'not chosen'}; the demo took "
            f"{time.monotonic() - self.started:.0f} s.")
        return after == [release.SECOND] * 2 if updated else True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="build output root (bin/, python/, python-test/)")
    parser.add_argument("--work", help="sandbox folder (default: OUT/demo)")
    parser.add_argument("--headless", action="store_true", help="Xvfb and answer Yes even with a display")
    parser.add_argument("--keep-prefix", action="store_true", help="reuse the prefix of the last demo")
    args = parser.parse_args()
    work = args.work or os.path.join(args.out, "demo")
    display = None if args.headless else usable_display()
    if not display or display.startswith(":"):
        cycle.isolate_network()  # a local display is reached through its socket file
    shots = os.path.join(work, "screenshots")
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    sandbox = cycle.Sandbox(args.out, work, display=display)
    cycle.on_termination_close(sandbox)
    demo = Demo(sandbox, shots, interactive=bool(display))
    say(f"Quelto Player update demo ({'your display ' + display if display else 'headless, under Xvfb'})")
    try:
        demo.prepare(fresh=not args.keep_prefix)
        updated = demo.run()
        ok = demo.report(updated)
    except CycleError as error:
        say(f"\ndemo failed: {error}")
        say(f"see the logs in {sandbox.host_path(LOGS)} and {work}")
        ok = False
    finally:
        sandbox.close()
    left = sandbox.leftovers()
    if left:
        say(f"left running: {left}")
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
