"""The module's surface: names, arguments, import steps, masking binding, the
one-interpreter rule, and the type stub."""

import ast
import ctypes
import os
import subprocess
import sys
import textwrap
import types
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import upkit_env  # noqa: E402
from upkit_env import upkit  # noqa: E402
import src.log_mask  # noqa: E402

STUB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "upkit.pyi")

FUNCTIONS = {
    "get_update_url": [], "get_update_token_url": [], "get_system_device_id": [],
    "get_version": [], "get_update_token": [], "get_update_version": [], "check_update": [],
    "do_update": [], "device_update_required": [], "write_device_update_required": [],
    "parse_update_version": ["files"], "download_image": ["url", "save_path", "file_name"],
    "_safe_extract_tar": ["full_path", "dest"], "process_directory": ["directory"],
    "remove_orvo_from_file": ["file_path"], "read_registry_version": [],
    "write_registry_version": ["version"], "write_registry_control_panel_version": ["version"],
    "copy_patchrun_2_temp": ["path"], "find_patchrun_process": [], "delete_patchrun": [],
    "my_logging": ["log"], "encrypt_data": ["in_data"], "decrypt_data": ["in_data"],
}
MASK_NAMES = ["mask_sensitive", "mask_secret", "mask_device_id", "mask_url",
              "register_device_id", "register_secret"]
HOST_MODULES = ["os", "json", "requests", "hashlib", "tarfile", "winreg", "shutil", "psutil",
                "time", "datetime", "base64", "encrypt"]


def run_python(code):
    """Runs code in a fresh interpreter of the test's environment."""
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True,
                          text=True, env=os.environ.copy(), timeout=60)


class Surface(unittest.TestCase):
    def test_functions_take_exactly_their_arguments(self):
        for name, args in FUNCTIONS.items():
            with self.subTest(name=name):
                function = getattr(upkit, name)
                self.assertTrue(function.__doc__.strip())
                signature = function.__doc__.splitlines()[0]
                self.assertEqual([a.split(":")[0].strip() for a in
                                  signature[signature.index("(") + 1:signature.index(")")].split(",")
                                  if a.strip()], args)
                with self.assertRaises(TypeError):
                    function(*(["x"] * (len(args) + 1)))
                if args:
                    with self.assertRaises(TypeError):
                        function(*(["x"] * (len(args) - 1)))

    def test_globals_and_host_modules(self):
        self.assertIsNone(upkit.registry_writer)
        for name in HOST_MODULES:
            bound = "enc" if name == "encrypt" else name
            self.assertIs(getattr(upkit, bound), sys.modules[name])
        for name in MASK_NAMES:
            self.assertIs(getattr(upkit, "_" + name), getattr(src.log_mask, name))

    def test_stub_lists_the_module_surface(self):
        with open(STUB) as f:
            tree = ast.parse(f.read())
        functions = [node for node in tree.body if isinstance(node, ast.FunctionDef)]
        stubbed = {node.name: [a.arg for a in node.args.args] for node in functions}
        stub_docs = {node.name: ast.get_docstring(node) for node in functions}
        for name, args in FUNCTIONS.items():
            self.assertEqual(stubbed.get(name), args, name)
            # The stub tells the same as the module, failure results included.
            runtime_doc = getattr(upkit, name).__doc__.split("\n\n", 1)[1].strip()
            self.assertEqual(stub_docs[name], runtime_doc, name)
        public = {n for n, v in vars(upkit).items()
                  if callable(v) and not isinstance(v, types.ModuleType) and not n.startswith("__")}
        self.assertEqual(public, set(stubbed))


class ImportSteps(unittest.TestCase):
    def test_host_modules_are_imported_in_order(self):
        result = run_python("""
            import builtins, importlib
            watched = %r
            for name in watched:  # loaded first, so that their own imports do not interleave
                importlib.import_module(name)
            seen = []
            real_import = builtins.__import__
            def recording_import(name, *args, **kwargs):
                seen.append(name)
                return real_import(name, *args, **kwargs)
            builtins.__import__ = recording_import
            import upkit
            print([n for n in seen if n in watched])
        """ % HOST_MODULES)
        self.assertEqual(result.stdout.strip(), repr(HOST_MODULES), result.stderr)

    def test_missing_host_module_fails_the_import(self):
        result = run_python("""
            import sys
            sys.modules["psutil"] = None
            try:
                import upkit
            except ImportError as error:
                print("ImportError", error.name)
        """)
        self.assertEqual(result.stdout.strip(), "ImportError psutil", result.stderr)

    def test_fallback_masking_without_log_mask(self):
        result = run_python("""
            import os, sys, tempfile, time
            sys.modules["src.log_mask"] = None
            time.sleep = lambda s: None
            os.environ["QO_DRIVE_C"] = tempfile.mkdtemp()
            import upkit
            print(upkit._mask_secret(""), upkit._mask_secret("tok"), upkit._mask_device_id(0),
                  upkit._mask_device_id("id"), upkit._mask_url(""), upkit._mask_url("http://x/y"),
                  upkit._mask_sensitive(5), upkit._mask_sensitive("text"),
                  upkit._register_secret("x"), upkit._register_device_id("y"))
            upkit.my_logging("anything at all")
            logs = os.path.join(os.environ["QO_DRIVE_C"], "ProgramData", "Quelto Player", "Logs")
            name = os.listdir(logs)[0]
            data = open(os.path.join(logs, name), "rb").read()
            print(name[:8], data[:1], repr(data[20:].decode("utf-8")))
            try:
                upkit.my_logging(5)
            except TypeError:
                print("TypeError")
        """)
        lines = result.stdout.split("\n")
        self.assertEqual(lines[0], " *** 0 ***  [가리기 모듈 없음] 5 [가리기 모듈 없음] None None",
                         result.stderr)
        self.assertEqual(lines[1], "CPlayer_ b'[' '] [가리기 모듈 없음]\\r\\r\\n'")
        self.assertEqual(lines[2], "TypeError")

    def test_log_mask_missing_a_name_gives_all_fallbacks(self):
        result = run_python("""
            import sys, types
            fake = types.ModuleType("src.log_mask")
            fake.mask_sensitive = lambda text: "host"
            sys.modules["src.log_mask"] = fake
            import upkit
            print(upkit._mask_sensitive("x"))
        """)
        self.assertEqual(result.stdout.strip(), "[가리기 모듈 없음]", result.stderr)

    def test_one_interpreter_per_process(self):
        result = run_python("""
            import upkit, _xxsubinterpreters as interpreters
            other = interpreters.create()
            try:
                interpreters.run_string(other, "import upkit")
            except Exception as error:
                print(error)
        """)
        self.assertIn("ImportError", result.stdout, result.stderr)
        self.assertIn("Interpreter change detected - this module can only be loaded into one "
                      "interpreter per process.", result.stdout)

    def test_import_after_the_host_released_the_module(self):
        result = run_python("""
            import gc, importlib, os, sys, tempfile, time
            time.sleep = lambda s: None
            os.environ["QO_DRIVE_C"] = tempfile.mkdtemp()
            import upkit
            upkit.marker = "first"
            for attempt in range(2):
                del sys.modules["upkit"]
                del upkit
                gc.collect()
                upkit = importlib.import_module("upkit")
                print(upkit.marker, upkit.decrypt_data(upkit.encrypt_data([attempt, "x"])),
                      upkit.get_update_url())
            import upkit as again
            print(again is upkit)
        """)
        self.assertEqual(result.returncode, 0, result.stderr)
        built_in = os.environ.get("QO_TEST_BASE_URL", "https://update.example.com")
        self.assertEqual(result.stdout.splitlines(), [f"first [0, 'x'] {built_in}",
                                                      f"first [1, 'x'] {built_in}", "True"])

    def test_second_initialisation_is_refused(self):
        library = ctypes.PyDLL(upkit.__file__)
        library.PyInit_upkit.restype = ctypes.c_void_p
        definition = library.PyInit_upkit()
        exec_def = ctypes.pythonapi.PyModule_ExecDef
        exec_def.argtypes = [ctypes.py_object, ctypes.c_void_p]
        exec_def.restype = ctypes.c_int
        with self.assertRaisesRegex(ImportError, "^Module 'upkit' has already been imported. "
                                                 "Re-initialisation is not supported.$"):
            exec_def(types.ModuleType("upkit"), definition)
        self.assertEqual(exec_def(upkit, definition), 0)  # its own module: nothing to do
        import importlib
        self.assertIs(importlib.import_module("upkit"), upkit)


if __name__ == "__main__":
    unittest.main()
