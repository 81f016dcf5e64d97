// The Scoring class of the score modules: it keeps its argument as in_score, opens sealed records
// under the score key and lets the collector see what in_score holds. Each module passes its own
// Record struct ({ py::object inScore; }): pybind11 registers a class once per C++ type, so one
// shared type would hand both modules the class of whichever loaded first.
#pragma once

#include <pybind11/pybind11.h>

#include <typeinfo>
#include <utility>

#include "qo_keys.h"

namespace qo::scoring {

namespace py = pybind11;

// A new cipher for every call: AESCipher is looked up now, so the host may replace it.
inline py::object NewCipher(const keys::KeyBuffer& key) {
  py::bytes keyBytes(nullptr, keys::key_size);
  key.copy_to(PyBytes_AS_STRING(keyBytes.ptr()));
  return py::module_::import("encrypt").attr("AESCipher")(keyBytes);
}

inline py::object NewScoreCipher() {
  const keys::KeyBuffer key{keys::ByteValues<QO_SCORE_KEY_BYTES>{}};
  return NewCipher(key);
}

// The record in a sealed text: Base64, then the score cipher, then UTF-8 JSON text.
inline py::object OpenSealed(const py::object& sealedText) {
  py::object cipher = NewScoreCipher();
  py::object sealed = py::module_::import("base64").attr("b64decode")(sealedText);
  py::object text = cipher.attr("decrypt")(sealed).attr("decode")("utf-8");
  return py::module_::import("json").attr("loads")(text);
}

// The instance's Record, or null while __init__ has not built it (the collector may visit then).
template <class Record>
Record* Constructed(PyObject* self) {
  auto holder = reinterpret_cast<py::detail::instance*>(self)->get_value_and_holder();
  return holder.holder_constructed() ? holder.value_ptr<Record>() : nullptr;
}

// in_score may hold anything, even the instance itself, so the collector must see it.
template <class Record>
void MakeCollectable(PyHeapTypeObject* heapType) {
  auto* type = &heapType->ht_type;
  type->tp_flags |= Py_TPFLAGS_HAVE_GC;
  type->tp_traverse = [](PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(Py_TYPE(self));
    if (Record* record = Constructed<Record>(self)) Py_VISIT(record->inScore.ptr());
    return 0;
  };
  type->tp_clear = [](PyObject* self) {
    if (Record* record = Constructed<Record>(self)) record->inScore = py::none();
    return 0;
  };
}

// pybind11 registers a C++ type once per process; a second module object (after the host dropped
// the first from sys.modules) shares the class made for the first. True when that was done.
template <class Record>
bool ShareRegisteredClass(py::module_& module) {
  auto* known = py::detail::get_type_info(typeid(Record));
  if (known == nullptr) return false;
  module.attr("Scoring") = py::handle(reinterpret_cast<PyObject*>(known->type));
  return true;
}

// module.Scoring(json_score) with in_score; the module adds its own methods to what this returns.
template <class Record>
py::class_<Record> DefineClass(py::module_& module, const char* classDoc, const char* initDoc) {
  return py::class_<Record>(module, "Scoring", py::custom_type_setup(MakeCollectable<Record>), classDoc)
      .def(py::init([](py::object jsonScore) { return Record{std::move(jsonScore)}; }), py::arg("json_score"), initDoc)
      .def_readwrite("in_score", &Record::inScore, "The constructor's argument, unchanged.");
}

}  // namespace qo::scoring
