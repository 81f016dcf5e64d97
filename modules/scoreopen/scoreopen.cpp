// scoreopen: opens the player's sealed score records (standard Base64 outside, encrypted by the
// player's AESCipher under the score key, JSON text inside).
#include <pybind11/pybind11.h>

#include <typeinfo>
#include <utility>

#include "qo_keys.h"

namespace py = pybind11;

namespace qo::scoreopen {

constexpr const char* module_doc = "Opens sealed score records.";

struct Scoring {
    py::object in_score;
};

// A new cipher for every call: AESCipher is looked up now, so the host may replace it.
py::object new_cipher(const keys::KeyBuffer& key)
{
    py::bytes key_bytes(nullptr, keys::key_size);
    key.copy_to(PyBytes_AS_STRING(key_bytes.ptr()));
    return py::module_::import("encrypt").attr("AESCipher")(key_bytes);
}

py::object get(const Scoring& self)
{
    const keys::KeyBuffer key{keys::ByteValues<QO_SCORE_KEY_BYTES>{}};
    py::object cipher = new_cipher(key);
    py::object sealed = py::module_::import("base64").attr("b64decode")(self.in_score);
    py::object text = cipher.attr("decrypt")(sealed).attr("decode")("utf-8");
    return py::module_::import("json").attr("loads")(text);
}

// The instance's Scoring, or null while __init__ has not built it (the collector may visit then).
Scoring* constructed_scoring(PyObject* self)
{
    auto holder = reinterpret_cast<py::detail::instance*>(self)->get_value_and_holder();
    return holder.holder_constructed() ? holder.value_ptr<Scoring>() : nullptr;
}

// in_score may hold anything, even the instance itself, so the collector must see it.
void make_collectable(PyHeapTypeObject* heap_type)
{
    auto* type = &heap_type->ht_type;
    type->tp_flags |= Py_TPFLAGS_HAVE_GC;
    type->tp_traverse = [](PyObject* self, visitproc visit, void* arg) {
        Py_VISIT(Py_TYPE(self));
        if (Scoring* scoring = constructed_scoring(self))
            Py_VISIT(scoring->in_score.ptr());
        return 0;
    };
    type->tp_clear = [](PyObject* self) {
        if (Scoring* scoring = constructed_scoring(self))
            scoring->in_score = py::none();
        return 0;
    };
}

void add_scoring(py::module_& module)
{
    // pybind11 registers a C++ type once per process; a second module object (after the host
    // dropped the first from sys.modules) shares the class made for the first.
    if (auto* known = py::detail::get_type_info(typeid(Scoring))) {
        module.attr("Scoring") = py::handle(reinterpret_cast<PyObject*>(known->type));
        return;
    }
    py::class_<Scoring>(module, "Scoring", py::custom_type_setup(make_collectable), "A sealed score record to open.")
        .def(py::init([](py::object json_score) { return Scoring{std::move(json_score)}; }),
             py::arg("json_score"), "Keep json_score, the sealed text to open, as in_score.")
        .def_readwrite("in_score", &Scoring::in_score, "The constructor's argument, unchanged.")
        .def("get", &get, "Open the sealed text in in_score and return the record parsed from it.");
}

int exec_module(PyObject* raw_module)
{
    try {
        auto module = py::reinterpret_borrow<py::module_>(raw_module);
        // Loaded at import, in this order; a player without encrypt cannot import the module.
        py::module_::import("base64");
        py::module_::import("json");
        py::module_::import("encrypt");
        add_scoring(module);
        return 0;
    } catch (py::error_already_set& error) {
        error.restore();
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_ImportError, error.what());
    }
    return -1;
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_module)},
#if PY_VERSION_HEX >= 0x030C0000
    // pybind11 2.10 keeps its type registry per process, not per interpreter.
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
#endif
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "scoreopen", module_doc, 0, nullptr, module_slots, nullptr, nullptr, nullptr,
};

} // namespace qo::scoreopen

extern "C" PYBIND11_EXPORT PyObject* PyInit_scoreopen()
{
    PYBIND11_CHECK_PYTHON_VERSION
    return PyModuleDef_Init(&qo::scoreopen::module_def);
}
