// scorelock: seals the player's score records (JSON text, encrypted by the player's AESCipher,
// standard Base64 outside) and opens them again.
#include <pybind11/pybind11.h>

#include "module_init.h"
#include "scoring_type.h"

namespace py = pybind11;

namespace qo::scorelock {

constexpr const char* module_doc = "Seals score records into Base64 text and opens them again.";

struct Scoring {
  py::object in_score;
};

py::object enc(const Scoring& self) {
  py::object cipher = scoring::new_score_cipher();
  py::object text = py::module_::import("json").attr("dumps")(self.in_score);
  py::object sealed = cipher.attr("encrypt")(text);
  return py::module_::import("base64").attr("b64encode")(sealed).attr("decode")("utf-8");
}

py::object dec(const Scoring& self) {
  return scoring::open_sealed(self.in_score);
}

void add_scoring(py::module_& module) {
  if (scoring::share_registered_class<Scoring>(module)) return;
  scoring::define_class<Scoring>(module, "A score record to seal, or a sealed text to open.",
                                 "Keep json_score, a record to seal or a sealed text, as in_score.")
      .def("enc", &enc, "Seal in_score: its JSON text, encrypted, as standard Base64 text.")
      .def("dec", &dec, "Open the sealed text in in_score and return the record parsed from it.");
}

void set_up(py::module_& module) {
  // Loaded at import, in this order; a player without encrypt cannot import the module.
  py::module_::import("base64");
  py::module_::import("json");
  py::module_::import("encrypt");
  add_scoring(module);
}

}  // namespace qo::scorelock

extern "C" PYBIND11_EXPORT PyObject* PyInit_scorelock() {
  return qo::module_init::init_module<qo::scorelock::set_up>("scorelock", qo::scorelock::module_doc);
}
