// The module's entry: multi-phase initialisation, the host modules it imports
// and the table of its functions.
#include <Python.h>

#include <cstdint>

#include "address_override.h"
#include "functions.h"
#include "module_init.h"

namespace qo::upkit {
namespace {

// Host modules imported at load, in this order; a missing one fails the import.
constexpr const char* kHostModules[][2] = {
    {"os", "os"},           {"json", "json"},         {"requests", "requests"}, {"hashlib", "hashlib"},
    {"tarfile", "tarfile"}, {"winreg", "winreg"},     {"shutil", "shutil"},     {"psutil", "psutil"},
    {"time", "time"},       {"datetime", "datetime"}, {"base64", "base64"},     {"encrypt", "enc"},
};

// One interpreter per process: the first one that loads the module owns it.
int64_t g_owner_interpreter = -1;
// The module object of that interpreter, once initialised. Owned for the life
// of the process: a later import, even after the host dropped the module from
// sys.modules, gets this object back instead of a freed one.
PyObject* g_module = nullptr;

// The lambda captures `ns` and `fn` by value, so every Python call runs fn(ns) on the copy stored
// in the binding and never on a local of DefineFunctions. This only fits functions that take no
// Python arguments; those that do are bound below with explicit lambdas and py::arg names.
template <class Fn>
void Def0(py::module_& m, const Ns& ns, const char* name, Fn fn, const char* doc) {
  m.def(
      name, [ns, fn]() { return fn(ns); }, doc);
}

// Each docstring says what the function gives on its failures, too; the type
// stub repeats them word for word. What the address override file changes is said
// only by a build that reads it: its last line, "This build reads ...", which the
// shipping build's stub leaves out as well.
#define UPKIT_OVERRIDE_DOC(text, override_text) (readsOverride ? text "\n" override_text : text)
// Each binding captures a copy of `ns`, the view of the module's __dict__ built in Initialise, so
// the functions find the host modules and masking names bound there before this call. The
// docstrings differ by build: UPKIT_OVERRIDE_DOC adds the second text, after a newline, only when
// AddressOverrideAllowed() returned true.
void DefineFunctions(py::module_& m, const Ns& ns) {
  // The macro names `readsOverride` directly, so this local must keep this exact name for
  // UPKIT_OVERRIDE_DOC to compile.
  const bool readsOverride = AddressOverrideAllowed();
  Def0(m, ns, "get_update_url", GetUpdateUrl,
       UPKIT_OVERRIDE_DOC("Base URL of the update server: the built-in address. Logs \"update_url: \" + URL.",
                          "This build reads C:\\Windows\\Temp\\mivo_player.url: the address of its\n"
                          "last qualifying line wins, and a file that cannot be read raises."));
  Def0(m, ns, "get_update_token_url", GetUpdateTokenUrl,
       UPKIT_OVERRIDE_DOC("Token endpoint URL: base URL + \"/apis/token\". Logs \"update_token_url: \" + URL.",
                          "This build reads the address override file: one that cannot be read raises."));
  Def0(m, ns, "get_system_device_id", GetSystemDeviceId,
       "The machine identifier (HKLM SQMClient \"MachineId\" without braces); \"\" when\n"
       "the value cannot be read. A missing SQMClient key raises OSError.");
  Def0(m, ns, "get_version", GetVersion,
       "Installed version: \"DisplayVersion\" of the per-user product key, else of the\n"
       "machine-wide uninstall key; \"\" only when both keys exist without it. A missing\n"
       "per-user key, or a missing machine-wide key when it is needed, raises\n"
       "FileNotFoundError: with no version recorded at all the call raises.");
  Def0(m, ns, "get_update_token", GetUpdateToken,
       UPKIT_OVERRIDE_DOC("Asks the server for an update token (PUT /apis/token): the token, or \"\" when\n"
                          "the request fails, the answer has no \"data\".\"token\", or the token is empty\n"
                          "or not text (logged).",
                          "This build reads the address override file: one that cannot be read raises."));
  Def0(m, ns, "get_update_version", GetUpdateVersion,
       UPKIT_OVERRIDE_DOC("Asks the server whether an update is due: 1 yes, 0 refused with VS020,\n"
                          "-1 refused with VS046, -2 on any other failure (no token, request error,\n"
                          "status not 200, undecodable answer, another refusal; logged).",
                          "This build reads the address override file: one that cannot be read raises."));
  // Not bound to GetUpdateVersion itself: ns.Call looks up "get_update_version" in the namespace
  // on each call, so whatever that attribute holds at call time is what runs.
  m.def(
      "check_update", [ns]() { return ns.Call("get_update_version"); },
      "Same as get_update_version (looked up at call time): 1, 0, -1, or -2 on failure.");
  Def0(m, ns, "do_update", DoUpdate,
       UPKIT_OVERRIDE_DOC("Runs a whole update: token, version request, staging of every listed\n"
                          "version. True when the server accepted and every version was staged; False\n"
                          "on any failure, a refusal included (logged, except the refusal).",
                          "This build reads the address override file: one that cannot be read raises."));
  Def0(m, ns, "device_update_required", DeviceUpdateRequired,
       "1 when the one-shot device-update flag was set (and clears it), else 0.\n"
       "A flag file that cannot be removed raises OSError.");
  Def0(m, ns, "write_device_update_required", WriteDeviceUpdateRequired,
       "Sets the one-shot device-update flag file; returns None. A flag file that\n"
       "cannot be written raises OSError.");
  // The C++ names are camel case, but py::arg fixes the keyword names Python callers use, for
  // example "files" here and "save_path" for download_image.
  m.def(
      "parse_update_version", [ns](py::object files) { return ParseUpdateVersion(ns, files); }, py::arg("files"),
      "Stages every version of a decoded version answer in list order (at most\n"
      "100): download, verify, extract the verified bytes into a version folder\n"
      "the run creates (whatever held its name is moved aside), strip markers,\n"
      "updater copy, deletion list, registry record; files with fixed names in\n"
      "C:\\Windows\\Temp are written as new files. The staging record\n"
      "(C:\\Windows\\Temp\\mz_staging_record.txt, its SHA-256 below\n"
      "HKEY_LOCAL_MACHINE) names what was staged. True when all were staged, an\n"
      "empty list included; False when a download, verification, extraction,\n"
      "updater copy or the staging record failed (logged). A malformed\n"
      "answer (a missing member, a value of the wrong type) or a text file that\n"
      "cannot be written raises; what was staged stays.");
  m.def(
      "download_image",
      [ns](py::object url, py::object savePath, py::object fileName) {
        return DownloadImage(ns, url, savePath, fileName);
      },
      py::arg("url"), py::arg("save_path"), py::arg("file_name"),
      "Fetches url (one GET, with the build's time limits to connect and for each\n"
      "wait for data) and stores the body of a 200 answer as a new file\n"
      "save_path/file_name (whatever had the name is removed, never written to).\n"
      "True on success; False after a request error or time-out, a status other\n"
      "than 200, or an OS error while saving (logged). Other errors raise.");
  m.def(
      "_safe_extract_tar", [ns](py::object fullPath, py::object dest) { return SafeExtractTar(ns, fullPath, dest); },
      py::arg("full_path"), py::arg("dest"),
      "Extracts the archive into dest after every member passed the tar \"data\"\n"
      "filter. True, or False after a tar or OS error (logged; an unsafe member\n"
      "means nothing is written). Other errors raise.");
  m.def(
      "process_directory", [ns](py::object directory) { ProcessDirectory(ns, directory); }, py::arg("directory"),
      "Strips the \"ORVO\" marker from every file below directory, entering and\n"
      "rewriting no link or junction; returns None. A missing folder does nothing;\n"
      "a file that cannot be read or rewritten raises.");
  m.def(
      "remove_orvo_from_file", [ns](py::object filePath) { RemoveOrvoFromFile(ns, filePath); }, py::arg("file_path"),
      "Cuts a leading \"ORVO\" marker off the file; other files stay untouched.\n"
      "Returns None; a file that cannot be read or rewritten raises OSError.");
  Def0(m, ns, "read_registry_version", ReadRegistryVersion,
       "The installed version (\"DisplayVersion\"), per user first, then machine-wide;\n"
       "\"\" when neither can be read (nothing logged).");
  m.def(
      "write_registry_version", [ns](py::object version) { return WriteRegistryVersion(ns, version); },
      py::arg("version"),
      "Records version as the product's DisplayVersion (per user). True, or False\n"
      "when the key is missing or cannot be written (logged). A version that is\n"
      "not text raises.");
  m.def(
      "write_registry_control_panel_version",
      [ns](py::object version) { return WriteRegistryControlPanelVersion(ns, version); }, py::arg("version"),
      "Records version in the per-user installed-programs entry. True, or False\n"
      "when the key is missing or cannot be written (logged). A version that is\n"
      "not text raises.");
  m.def(
      "copy_patchrun_2_temp", [ns](py::object path) { return CopyPatchrun2Temp(ns, path); }, py::arg("path"),
      "Copies the updater that the staged version folder path carries to\n"
      "C:\\Windows\\Temp\\Patchrun.exe, as a new file. True when copied or when the\n"
      "version carries no updater; False when the copy failed (logged).");
  Def0(m, ns, "find_patchrun_process", FindPatchrunProcess,
       "True when a process named exactly \"Patchrun.exe\" runs, else False. Errors\n"
       "while listing the processes raise.");
  Def0(m, ns, "delete_patchrun", DeletePatchrun,
       "Waits for a running updater to end (at most 11 checks, 0.2 s apart), then\n"
       "deletes the updater copy; leaves it when the updater keeps running (logged).\n"
       "Returns None; a copy that cannot be deleted raises OSError.");
  // MyLogging returns nothing, so the lambda returns void and Python sees None; the 0.2 s pause
  // happens inside MyLogging on every call.
  m.def(
      "my_logging", [ns](py::object log) { MyLogging(ns, log); }, py::arg("log"),
      "Appends one masked, time-stamped record to the day's CPlayer_ log\n"
      "(CPlayer2_ when that cannot be written), then pauses 0.2 s. Returns None;\n"
      "when neither file can be written the OS error raises.");
  m.def(
      "encrypt_data", [ns](py::object inData) { return EncryptData(ns, inData); }, py::arg("in_data"),
      "Seals a JSON-representable value into Base64 text. A value that JSON cannot\n"
      "represent raises; nothing is logged.");
  m.def(
      "decrypt_data", [ns](py::object inData) { return DecryptData(ns, inData); }, py::arg("in_data"),
      "Opens text sealed by encrypt_data and returns the value. Anything else\n"
      "raises; nothing is logged.");
}
#undef UPKIT_OVERRIDE_DOC

// The order matters: host modules are imported first, each under its second name (the "encrypt"
// module becomes "enc"), then BindMasking binds the masking names (from src.log_mask, or the
// fallbacks when that import fails with an Exception), then registry_writer, and last the
// functions. Any other import failure propagates and fails Exec.
void Initialise(py::module_& m) {
  for (const auto& names : kHostModules)
    m.attr(names[1]) = py::module_::import(names[0]);
  BindMasking(m);
  // The name exists on the module from load with the value None; nothing in this file assigns it
  // again.
  m.attr("registry_writer") = py::none();
  DefineFunctions(m, Ns(m.attr("__dict__")));
}

// The Py_mod_create slot, run before Exec. The first call records its interpreter's ID, and a call
// from any other interpreter fails with ImportError. In the owner interpreter, once Exec has
// stored g_module, the same object comes back, so a repeated import never builds a second module.
PyObject* Create(PyObject* spec, PyModuleDef*) {
  const int64_t current = PyInterpreterState_GetID(PyInterpreterState_Get());
  // PyInterpreterState_GetID gives -1 with an exception already set; returning nullptr passes that
  // exception on to the import.
  if (current == -1) return nullptr;
  if (g_owner_interpreter == -1) {
    g_owner_interpreter = current;
  } else if (g_owner_interpreter != current) {
    PyErr_SetString(PyExc_ImportError,
                    "Interpreter change detected - this module can only be loaded into one "
                    "interpreter per process.");
    return nullptr;
  }
  // Py_NewRef gives the importer its own reference, while g_module keeps the one taken in Exec.
  if (g_module != nullptr) return Py_NewRef(g_module);
  // The module takes the spec's name, for example "upkit". The reference from
  // PyObject_GetAttrString is released once PyModule_NewObject has been called.
  PyObject* name = PyObject_GetAttrString(spec, "name");
  if (name == nullptr) return nullptr;
  PyObject* module = PyModule_NewObject(name);
  Py_DECREF(name);
  return module;
}

// When Create returned the cached object, Exec receives that same object and returns 0 without
// running Initialise again. Any other module object is refused while g_module is set.
int Exec(PyObject* module) {
  if (g_module != nullptr) {
    if (g_module == module) return 0;
    PyErr_SetString(PyExc_ImportError,
                    "Module 'upkit' has already been imported. Re-initialisation is not "
                    "supported.");
    return -1;
  }
  // The callback runs only for the first successful load. g_module is set only after RunExec
  // returns 0, so a failed initialisation leaves it null and a later import starts over.
  const int result = qo::module_init::RunExec(module, [](py::module_& m) {
    // pybind11's internals are fetched or created in this interpreter before Initialise defines
    // any functions.
    py::detail::get_internals();
    Initialise(m);
  });
  if (result != 0) return result;
  // The process keeps this reference for its whole life and never releases it, so the object
  // Create hands out later stays valid even after sys.modules drops it.
  g_module = Py_NewRef(module);
  return 0;
}

// The interpreter runs the slots in this order, Create then Exec; the {0, nullptr} entry ends the
// table.
PyModuleDef_Slot g_slots[] = {
    {Py_mod_create, reinterpret_cast<void*>(&Create)},
    {Py_mod_exec, reinterpret_cast<void*>(&Exec)},
    {0, nullptr},
};

// m_size is 0, so there is no per-module state: the one-interpreter rule and the cached module
// live in the globals g_owner_interpreter and g_module.
PyModuleDef g_definition = {
    PyModuleDef_HEAD_INIT,
    "upkit",
    "The player's update client: update server requests, package download,\n"
    "verification and extraction into the staging area, registry version\n"
    "records and the player's masked log.\n\n"
    "Prerequisites: the player runs as administrator (staging writes below\n"
    "HKEY_LOCAL_MACHINE and into C:\\Windows\\Temp), loads the module in one interpreter per\n"
    "process, and calls the network and staging functions off its UI thread:\n"
    "they block on the server and the disk.",
    0,
    nullptr,
    g_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace
}  // namespace qo::upkit

// PyModuleDef_Init only returns the definition for multi-phase initialisation; the interpreter
// then calls Create and Exec through g_slots, so a failure surfaces there and not here.
extern "C" PYBIND11_EXPORT PyObject* PyInit_upkit() {
  return PyModuleDef_Init(&qo::upkit::g_definition);
}
