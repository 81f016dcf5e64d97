// scoreopen: opens the player's sealed score records (standard Base64 outside, encrypted by the
// player's AESCipher under the score key, JSON text inside).
#include <pybind11/pybind11.h>

#include "module_init.h"
#include "scoring_type.h"

namespace py = pybind11;

namespace qo::scoreopen {

constexpr const char* module_doc = "Opens sealed score records.";

// Not scorelock's type: each module has a class of its own, with its own methods.
struct Scoring {
  py::object in_score;
};

py::object get(const Scoring& self) {
  return scoring::open_sealed(self.in_score);
}

void add_scoring(py::module_& module) {
  if (scoring::share_registered_class<Scoring>(module)) return;
  scoring::define_class<Scoring>(module, "A sealed score record to open.",
                                 "Keep json_score, the sealed text to open, as in_score.")
      .def("get", &get, "Open the sealed text in in_score and return the record parsed from it.");
}

void set_up(py::module_& module) {
  // Loaded at import, in this order; a player without encrypt cannot import the module.
  py::module_::import("base64");
  py::module_::import("json");
  py::module_::import("encrypt");
  add_scoring(module);
}

}  // namespace qo::scoreopen

extern "C" PYBIND11_EXPORT PyObject* PyInit_scoreopen() {
  return qo::module_init::init_module<qo::scoreopen::set_up>("scoreopen", qo::scoreopen::module_doc);
}
