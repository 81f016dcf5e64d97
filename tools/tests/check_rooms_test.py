"""The room check of common/ refuses what runs against the order and passes the real tree."""
import importlib.util
import pathlib
import tempfile
import unittest

TOOLS = pathlib.Path(__file__).resolve().parent.parent
spec = importlib.util.spec_from_file_location("check_rooms", TOOLS / "check-rooms.py")
check_rooms = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_rooms)


class RoomCheck(unittest.TestCase):
    def faults_of(self, files):
        with tempfile.TemporaryDirectory() as root:
            common = pathlib.Path(root) / "common"
            for name, text in files.items():
                (common / name).parent.mkdir(parents=True, exist_ok=True)
                (common / name).write_text(text, encoding="utf-8")
            return [fault.split("common/", 1)[1] for fault in check_rooms.faults(common)]

    def test_what_each_file_may_include(self):
        cases = [
            ("files/a.cpp", '#include "common/base/win_handle.h"\n#include "common/files/b.h"\n', []),
            ("files/a.cpp", '#include "common/staging/staged_tree.h"\n',
             ["files/a.cpp:1: files/ may not include staging/, which comes after it"]),
            ("base/a.h", '#pragma once\n  #  include "common/window/x.h"\n',
             ["base/a.h:2: base/ may not include window/, which comes after it"]),
            ("text/a.cpp", '#include "common/misc/x.h"\n', ["text/a.cpp:1: includes common/misc/, which is no room"]),
            ("loose.cpp", "", ["loose.cpp: not in a room of common/ (" + ", ".join(check_rooms.ROOMS) + ")"]),
            ("extra/a.h", "", ["extra/a.h: not in a room of common/ (" + ", ".join(check_rooms.ROOMS) + ")"]),
            ("tests/a_test.cpp", '#include "common/window/x.h"\n', []),
        ]
        for name, text, expected in cases:
            with self.subTest(name=name, text=text):
                self.assertEqual(self.faults_of({name: text}), expected)

    def test_the_tree_keeps_the_order(self):
        self.assertEqual(list(check_rooms.faults(TOOLS.parent / "common")), [])


if __name__ == "__main__":
    unittest.main()
