"""The staging session shown in the README, run as a doctest: its shell lines
set the environment, its >>> lines must print what the README shows (...
leaves out the module's own prints), and the staging area must then hold what
the README says. Its /tmp/qo becomes a folder of the test's own."""

import doctest
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
# The build root the README's "build/" stands for.
BUILD_OUT = os.environ.get("QO_TEST_BUILD_OUT", os.path.join(REPO, "build"))


def readme_session():
    """(shell lines, doctest text) of the indented block that starts with mkdir -p /tmp/qo."""
    with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
        text = f.read()
    block = re.search(r"\n((?:    mkdir -p /tmp/qo.*\n)(?:    .*\n)+)", text)
    if block is None:
        raise AssertionError("README: no session block starting with 'mkdir -p /tmp/qo'")
    lines = [line[4:] for line in block.group(1).splitlines()]
    start = next(i for i, line in enumerate(lines) if line.startswith(">>> "))
    return lines[:start], "\n".join(lines[start:]) + "\n"


class ReadmeSession(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="qo-readme-")
        self.addCleanup(shutil.rmtree, self.root, True)

    def environment(self, shell_lines):
        env = dict(os.environ)
        for line in shell_lines:
            line = line.replace("/tmp/qo", self.root)
            if line.startswith("mkdir -p "):
                os.makedirs(line.split()[-1], exist_ok=True)
            elif line.startswith("export "):
                for name, value in (item.split("=", 1) for item in line.split()[1:]):
                    env[name] = value
            else:
                self.assertEqual(line, "python3", "README session: a shell line this test does not know")
        # The README's relative paths are from the repository root; the modules are the built ones.
        paths = [os.path.join(BUILD_OUT, p[len("build/"):]) if p.startswith("build/") else os.path.join(REPO, p)
                 for p in env["PYTHONPATH"].split(":")]
        self.assertEqual(paths[0], os.path.join(BUILD_OUT, "python-test"),
                         "the session stages from the test build, which reads the override file")
        env["PYTHONPATH"] = ":".join(paths)
        return env

    def test_the_session_stages_the_version_it_shows(self):
        shell_lines, session = readme_session()
        env = self.environment(shell_lines)
        runner = (
            "import doctest, sys\n"
            "test = doctest.DocTestParser().get_doctest(sys.stdin.read(), {}, 'README', 'README.md', 0)\n"
            "result = doctest.DocTestRunner(verbose=False, optionflags=doctest.ELLIPSIS).run(test)\n"
            "sys.exit(1 if result.failed or not result.attempted else 0)\n")
        run = subprocess.run([sys.executable, "-c", runner], input=session.replace("/tmp/qo", self.root),
                             env=env, cwd=REPO, capture_output=True, text=True, timeout=300)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        temp = os.path.join(self.root, "drive_c", "windows", "temp")
        with open(os.path.join(temp, "1.1.3.3", "Program Files", "Quelto Player", "player.dll"), "rb") as f:
            self.assertEqual(f.read(), b"new")
        for name in ("mz_versions.txt", "mz_version_count.txt", "mz_staging_record.txt"):
            self.assertTrue(os.path.isfile(os.path.join(temp, name)), name)


if __name__ == "__main__":
    unittest.main()
