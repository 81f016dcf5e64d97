// Multi-phase initialisation of the player's extension modules: the exec step that turns set-up
// errors into the import's error, and the definition of a module loaded once per process.
#pragma once

#include <pybind11/pybind11.h>

#include <exception>

namespace qo::module_init {

// Runs setUp(module). A Python error reaches the importer as raised; any other failure becomes
// an ImportError, so the import fails instead of leaving a half-built module.
template <class SetUp>
int RunExec(PyObject* rawModule, SetUp&& setUp) {
  try {
    auto module = pybind11::reinterpret_borrow<pybind11::module_>(rawModule);
    setUp(module);
    return 0;
  } catch (pybind11::error_already_set& error) {
    error.restore();
  } catch (const std::exception& error) {
    PyErr_SetString(PyExc_ImportError, error.what());
  }
  return -1;
}

template <void (*SetUp)(pybind11::module_&)>
int ExecModule(PyObject* rawModule) {
  return RunExec(rawModule, SetUp);
}

// The PyInit_<name> body of a module whose exec step is SetUp. The slots and the definition live
// for the whole process, as the interpreter keeps pointers to them.
template <void (*SetUp)(pybind11::module_&)>
PyObject* InitModule(const char* name, const char* doc) {
  PYBIND11_CHECK_PYTHON_VERSION
  static PyModuleDef_Slot slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(ExecModule<SetUp>)},
#if PY_VERSION_HEX >= 0x030C0000
    // pybind11 2.10 keeps its state, the type registry too, per process, not per interpreter.
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
#endif
    {0, nullptr},
  };
  static PyModuleDef definition = {
      PyModuleDef_HEAD_INIT, name, doc, 0, nullptr, slots, nullptr, nullptr, nullptr,
  };
  return PyModuleDef_Init(&definition);
}

}  // namespace qo::module_init
