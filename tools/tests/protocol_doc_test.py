"""docs/protocol.md against the code: every limit and fixed value the page states is the one the
client, the updater and tools/make-package apply, so that a change to one shows here."""

import os
import re
import unittest

REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def read(*parts):
    with open(os.path.join(REPO, *parts), encoding="utf-8") as f:
        return f.read()


def constant(text, pattern):
    found = re.search(pattern, text)
    if found is None:
        raise AssertionError(f"not in the code: {pattern}")
    return found.group(1)


class ProtocolDoc(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.doc = read("docs", "protocol.md")
        cls.limits = dict(re.findall(r"^\| ([^|]+?) \| (\d+) \|", cls.doc, re.M))
        cls.tool = read("tools", "make-package")

    def limit(self, name):
        self.assertIn(name, self.limits, "the limits table lost a row")
        return self.limits[name]

    def test_the_limits_table(self):
        parse = read("modules", "upkit", "parse.cpp")
        cases = (
            ("versions per answer", constant(parse, r"kMaxVersions = (\d+);")),
            ("`deleteFiles` entries per version", constant(parse, r"kMaxDeletes = (\d+);")),
            ("path of a staged or installed file, in UTF-16 characters",
             constant(read("common", "base", "path_limits.h"), r"kPathMaxChars = (\d+);")),
            ("a line of the address override file, in characters",
             constant(read("modules", "upkit", "server_api.cpp"), r"kOverrideReadLimit = (\d+);")),
        )
        for name, value in cases:
            with self.subTest(name):
                self.assertEqual(self.limit(name), value)

    def test_the_tool_applies_the_same_limits(self):
        self.assertEqual(constant(self.tool, r"MAX_RETIREMENTS = (\d+)"),
                         self.limit("`deleteFiles` entries per version"))
        self.assertEqual(constant(self.tool, r"PATH_MAX_CHARS = (\d+)"),
                         self.limit("path of a staged or installed file, in UTF-16 characters"))

    def test_fixed_values_of_the_requests(self):
        functions = read("modules", "upkit", "functions.h")
        self.assertIn(constant(functions, r'kProductCode = "([0-9a-f-]+)"'), self.doc)
        server_api = read("modules", "upkit", "server_api.cpp")
        orchestrate = read("modules", "upkit", "orchestrate.cpp")
        found = {
            "time-outs": [f"| {s} s to connect" for s in re.findall(r'"timeout"\) = (\d+)', server_api + orchestrate)],
            "refusal codes": [f'"{c}"' for c in re.findall(r'equal\(py::str\("(VS\d+)"\)\)', orchestrate)],
            "endpoints": re.findall(r'"(/apis/\w+)"', server_api + orchestrate),
        }
        for kind, texts in found.items():
            with self.subTest(kind):
                self.assertTrue(texts, f"no {kind} found in the code: the pattern is out of date")
                for text in texts:
                    self.assertIn(text, self.doc)


if __name__ == "__main__":
    unittest.main()
