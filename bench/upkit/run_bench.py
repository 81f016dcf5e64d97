#!/usr/bin/env python3
"""Benchmark of upkit's staging: one package of about 200 MB and 2,000 files
served by the test update server, staged by do_update, next to a baseline of
the same work done by curl, sha256sum and tar in the same run.

Prints wall time and peak memory (max RSS) per step. Run after a build:

  python3 bench/upkit/run_bench.py [--build BUILD_ROOT] [--total-mb 200] [--files 2000]

The module's 0.2 s pause after each log record is replaced by no pause (the
count of pauses is printed) so the figures show the work, not the pauses.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(REPO, "updateserver"))

import packages  # noqa: E402
from testserver import UpdateServer  # noqa: E402

VERSION = "7.7.7.7"

# Runs inside a fresh interpreter so that its peak memory is upkit's alone.
CHILD = r"""
import json, os, resource, sys, time
import upkit, winreg
# An installed player: its version and the machine identifier.
key = winreg.CreateKey(winreg.HKEY_LOCAL_MACHINE, r"SOFTWARE\Microsoft\SQMClient")
winreg.SetValueEx(key, "MachineId", 0, winreg.REG_SZ, "{BENCH-1}")
key = winreg.CreateKey(winreg.HKEY_CURRENT_USER, r"SOFTWARE\OrvoSoft\Quelto Player")
winreg.SetValueEx(key, "DisplayVersion", 0, winreg.REG_SZ, "7.7.7.6")
pauses = []
time.sleep = pauses.append
timings = {}
def timed(name):
    inner = getattr(upkit, name)
    def wrapper(*args):
        start = time.perf_counter()
        try:
            return inner(*args)
        finally:
            timings[name] = timings.get(name, 0.0) + time.perf_counter() - start
    setattr(upkit, name, wrapper)
timed("download_image")
# Extraction and marker stripping run inside the staging step, between two of its log lines.
logged = {}
inner_logging = upkit.my_logging
def logging_times(text):
    logged.setdefault(text, time.perf_counter())
    return inner_logging(text)
upkit.my_logging = logging_times
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
start = time.perf_counter()
ok = upkit.do_update()
total = time.perf_counter() - start
if "tar extract success!!" in logged:
    timings["extraction"] = logged["tar extract success!!"] - logged["hash compair success !!"]
print(json.dumps({"ok": ok, "total": total, "timings": timings, "pauses": len(pauses),
                  "rss_before_kb": before}))
"""


def run_measured(command, env=None, stdout=subprocess.DEVNULL):
    """(wall seconds, peak RSS in MB, stdout text) of one child process.

    Measured by GNU time: a child forked from this interpreter would count the
    interpreter's own pages in its peak.
    """
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        process = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command,
                                 env=env, stdout=stdout)
        wall = time.perf_counter() - start
        if process.returncode != 0:
            raise SystemExit(f"{command[0]} failed with {process.returncode}")
        peak_kb = int(report.read().strip().splitlines()[-1])
    output = process.stdout.decode() if process.stdout else ""
    return wall, peak_kb / 1024, output


# Verifying a stored package alone: in one read (as upkit does: the bytes it verifies are the ones
# it records) against reading in pieces.
HASH_CHILD = r"""
import hashlib, sys
path, mode = sys.argv[1], sys.argv[2]
digest = hashlib.sha256()
with open(path, "rb") as f:
    if mode == "whole":
        digest.update(f.read())
    else:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            digest.update(chunk)
print(digest.hexdigest())
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    parser.add_argument("--total-mb", type=int, default=200)
    parser.add_argument("--files", type=int, default=2000)
    args = parser.parse_args()
    # The test build reads the override file that leads it to the local server.
    python_dir = os.path.join(args.build, "python-test")
    if not os.path.exists(python_dir):
        raise SystemExit(f"no built modules in {python_dir}; build first or pass --build")

    work = tempfile.mkdtemp(prefix="upkit-bench-")
    try:
        with UpdateServer() as server:
            tar_path = os.path.join(server.root, VERSION + ".tar")
            start = time.perf_counter()
            digest = packages.build_large_package(tar_path, VERSION, args.files,
                                                  args.total_mb << 20)
            size_mb = os.path.getsize(tar_path) / (1 << 20)
            print(f"package: {size_mb:.1f} MB, {args.files} files "
                  f"(built in {time.perf_counter() - start:.1f} s)", flush=True)
            url = server.package_url(VERSION + ".tar")

            # Baseline: the same steps by the usual tools.
            base = os.path.join(work, "baseline")
            os.makedirs(base)
            local = os.path.join(base, VERSION + ".tar")
            rows = [("curl download", run_measured(["curl", "-sSf", "-o", local, url])),
                    ("sha256sum", run_measured(["sha256sum", local],
                                               stdout=subprocess.PIPE)),
                    ("tar -x", run_measured(["tar", "-x", "-f", local, "-C", base]))]
            if rows[1][1][2].split()[0] != digest:
                raise SystemExit("baseline digest differs from the package's")
            verify_rows = [(f"verify alone, {mode}", run_measured(
                [sys.executable, "-c", HASH_CHILD, local, mode], stdout=subprocess.PIPE))
                for mode in ("in 1 MiB pieces", "whole")]
            shutil.rmtree(base)

            # upkit: a whole do_update run against the server.
            drive = os.path.join(work, "drive_c")
            os.makedirs(os.path.join(drive, "Windows", "Temp"))
            with open(os.path.join(drive, "Windows", "Temp", "mivo_player.url"), "w") as f:
                f.write("update: " + server.base_url + "\n")
            server.script(version=server.versions_answer([{
                "version": VERSION, "tarFilePath": url, "tarFileHash": digest,
                "deleteFiles": []}]))
            env = dict(os.environ, QO_DRIVE_C=drive,
                       QO_WINREG_FILE=os.path.join(work, "registry.json"),
                       PYTHONPATH=os.pathsep.join([python_dir, os.path.join(args.build, "python"),
                                                   os.path.join(REPO, "playerside"),
                                                   os.path.join(REPO, "playerside", "hoststubs")]))
            wall, rss, output = run_measured([sys.executable, "-c", CHILD], env=env,
                                             stdout=subprocess.PIPE)
            result = json.loads(output.strip().splitlines()[-1])
            if not result["ok"]:
                raise SystemExit("do_update did not stage the package")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print()
    print(f"{'step':<34}{'wall s':>9}{'peak MB':>10}")
    for name, (seconds, peak, _) in rows:
        print(f"{'baseline ' + name:<34}{seconds:>9.2f}{peak:>10.1f}")
    base_total = sum(r[1][0] for r in rows)
    base_peak = max(r[1][1] for r in rows)
    print(f"{'baseline total':<34}{base_total:>9.2f}{base_peak:>10.1f}")
    t = result["timings"]
    print(f"{'upkit download_image':<34}{t.get('download_image', 0):>9.2f}{'':>10}")
    verify = result["total"] - sum(t.values())
    print(f"{'upkit hash, logs, registry, rest':<34}{verify:>9.2f}{'':>10}")
    print(f"{'upkit extraction and ORVO strip':<34}{t.get('extraction', 0):>9.2f}{'':>10}")
    print(f"{'upkit do_update total':<34}{result['total']:>9.2f}{rss:>10.1f}")
    print(f"{'upkit interpreter before the run':<34}{'':>9}{result['rss_before_kb'] / 1024:>10.1f}")
    for name, (seconds, peak, _) in verify_rows:
        print(f"{name:<34}{seconds:>9.2f}{peak:>10.1f}")
    print(f"(log pauses skipped: {result['pauses']} x 0.2 s = {result['pauses'] * 0.2:.1f} s; "
          f"upkit process wall incl. start-up {wall:.2f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
