// The Scoring class of the score modules: it keeps its argument as in_score, opens sealed records
// under the score key and lets the collector see what in_score holds. Each module passes its own
// Record struct ({ py::object in_score; }): pybind11 registers a class once per C++ type, so one
// shared type would hand both modules the class of whichever loaded first.
#pragma once

#include <pybind11/pybind11.h>

#include <typeinfo>
#include <utility>

#include "qo_keys.h"

namespace qo::scoring {

namespace py = pybind11;

// A new cipher for every call: AESCipher is looked up now, so the host may replace it.
inline py::object new_cipher(const keys::KeyBuffer& key) {
  py::bytes key_bytes(nullptr, keys::key_size);
  key.copy_to(PyBytes_AS_STRING(key_bytes.ptr()));
  return py::module_::import("encrypt").attr("AESCipher")(key_bytes);
}

inline py::object new_score_cipher() {
  const keys::KeyBuffer key{keys::ByteValues<QO_SCORE_KEY_BYTES>{}};
  return new_cipher(key);
}

// The record in a sealed text: Base64, then the score cipher, then UTF-8 JSON text.
inline py::object open_sealed(const py::object& sealed_text) {
  py::object cipher = new_score_cipher();
  py::object sealed = py::module_::import("base64").attr("b64decode")(sealed_text);
  py::object text = cipher.attr("decrypt")(sealed).attr("decode")("utf-8");
  return py::module_::import("json").attr("loads")(text);
}

// The instance's Record, or null while __init__ has not built it (the collector may visit then).
template <class Record>
Record* constructed(PyObject* self) {
  auto holder = reinterpret_cast<py::detail::instance*>(self)->get_value_and_holder();
  return holder.holder_constructed() ? holder.value_ptr<Record>() : nullptr;
}

// in_score may hold anything, even the instance itself, so the collector must see it.
template <class Record>
void make_collectable(PyHeapTypeObject* heap_type) {
  auto* type = &heap_type->ht_type;
  type->tp_flags |= Py_TPFLAGS_HAVE_GC;
  type->tp_traverse = [](PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(Py_TYPE(self));
    if (Record* record = constructed<Record>(self)) Py_VISIT(record->in_score.ptr());
    return 0;
  };
  type->tp_clear = [](PyObject* self) {
    if (Record* record = constructed<Record>(self)) record->in_score = py::none();
    return 0;
  };
}

// pybind11 registers a C++ type once per process; a second module object (after the host dropped
// the first from sys.modules) shares the class made for the first. True when that was done.
template <class Record>
bool share_registered_class(py::module_& module) {
  auto* known = py::detail::get_type_info(typeid(Record));
  if (known == nullptr) return false;
  module.attr("Scoring") = py::handle(reinterpret_cast<PyObject*>(known->type));
  return true;
}

// module.Scoring(json_score) with in_score; the module adds its own methods to what this returns.
template <class Record>
py::class_<Record> define_class(py::module_& module, const char* class_doc, const char* init_doc) {
  return py::class_<Record>(module, "Scoring", py::custom_type_setup(make_collectable<Record>), class_doc)
      .def(py::init([](py::object json_score) { return Record{std::move(json_score)}; }), py::arg("json_score"),
           init_doc)
      .def_readwrite("in_score", &Record::in_score, "The constructor's argument, unchanged.");
}

}  // namespace qo::scoring
