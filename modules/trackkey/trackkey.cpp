// trackkey: hands the player the key of its encrypted songs. The key is kept only as two parts in
// the module's namespace and joined by XOR on every call.
#include <pybind11/pybind11.h>

#include "module_init.h"
#include "qo_keys.h"

namespace py = pybind11;

namespace qo::trackkey {

constexpr const char* kModuleDoc =
    "수신한 곡(.qosnd 파일)의 암호화 키 모듈.\n\n"
    "키는 XOR 형태의 두 조각(_PART_A, _PART_B)으로 나뉘어 저장되며, 함수 안에서 합쳐진다.\n"
    "점수 키와는 별개의 키다.";

// Like a Python function's global lookup: the host may rebind or delete the parts at any time.
py::object ModuleGlobal(py::handle module, const char* name) {
  PyObject* value = PyDict_GetItemString(PyModule_GetDict(module.ptr()), name);
  if (value == nullptr) {
    PyErr_Format(PyExc_NameError, "name '%s' is not defined", name);
    throw py::error_already_set();
  }
  return py::reinterpret_borrow<py::object>(value);
}

// Next item of iterator, or an empty object when it is exhausted.
py::object NextItem(py::handle iterator) {
  auto item = py::reinterpret_steal<py::object>(PyIter_Next(iterator.ptr()));
  if (!item && PyErr_Occurred()) throw py::error_already_set();
  return item;
}

// bytes(x ^ y for x, y in zip(_PART_A, _PART_B)), with the host's semantics and errors.
py::object JoinParts(py::handle module) {
  py::object partA = ModuleGlobal(module, "_PART_A");
  py::object partB = ModuleGlobal(module, "_PART_B");
  py::iterator itemsA = py::iter(partA);
  py::iterator itemsB = py::iter(partB);
  py::list values;
  for (;;) {
    py::object x = NextItem(itemsA);
    if (!x) break;
    py::object y = NextItem(itemsB);
    if (!y) break;
    values.append(x ^ y);
  }
  auto key = py::reinterpret_steal<py::object>(PyBytes_FromObject(values.ptr()));
  if (!key) throw py::error_already_set();
  return key;
}

PyObject* TrackKey(PyObject* module, PyObject* /*no arguments*/) {
  try {
    return JoinParts(module).release().ptr();
  } catch (py::error_already_set& error) {
    error.restore();
  } catch (const std::exception& error) {
    PyErr_SetString(PyExc_RuntimeError, error.what());
  }
  return nullptr;
}

PyMethodDef module_functions[] = {
    {"trackkey", TrackKey, METH_NOARGS, "trackkey($module, /)\n--\n\n32바이트 AES-256 키를 돌려준다."},
    {nullptr, nullptr, 0, nullptr},
};

py::bytes KeyPart(const keys::KeyBuffer& part) {
  py::bytes bytes(nullptr, keys::key_size);
  part.copy_to(PyBytes_AS_STRING(bytes.ptr()));
  return bytes;
}

void SetUp(py::module_& module) {
  {
    const keys::KeyBuffer part{keys::ByteValues<QO_TRACK_PART_A_BYTES>{}};
    module.attr("_PART_A") = KeyPart(part);
  }
  {
    const keys::KeyBuffer part{keys::ByteValues<QO_TRACK_PART_B_BYTES>{}};
    module.attr("_PART_B") = KeyPart(part);
  }
  // Added here rather than through m_methods so the parts exist before the function; the
  // module object becomes the function's self, its namespace the place of the lookup.
  if (PyModule_AddFunctions(module.ptr(), module_functions) < 0) throw py::error_already_set();
}

}  // namespace qo::trackkey

extern "C" PYBIND11_EXPORT PyObject* PyInit_trackkey() {
  return qo::module_init::InitModule<qo::trackkey::SetUp>("trackkey", qo::trackkey::kModuleDoc);
}
