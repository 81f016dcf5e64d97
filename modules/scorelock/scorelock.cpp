// scorelock: seals the player's score records (JSON text, encrypted by the player's AESCipher,
// standard Base64 outside) and opens them again.
#include <pybind11/pybind11.h>

#include "module_init.h"
#include "scoring_type.h"

namespace py = pybind11;

namespace qo::scorelock {

constexpr const char* kModuleDoc = "Seals score records into Base64 text and opens them again.";

struct Scoring {
  py::object inScore;
};

py::object Enc(const Scoring& self) {
  py::object cipher = scoring::NewScoreCipher();
  py::object text = py::module_::import("json").attr("dumps")(self.inScore);
  py::object sealed = cipher.attr("encrypt")(text);
  return py::module_::import("base64").attr("b64encode")(sealed).attr("decode")("utf-8");
}

py::object Dec(const Scoring& self) {
  return scoring::OpenSealed(self.inScore);
}

void AddScoring(py::module_& module) {
  if (scoring::ShareRegisteredClass<Scoring>(module)) return;
  scoring::DefineClass<Scoring>(module, "A score record to seal, or a sealed text to open.",
                                "Keep json_score, a record to seal or a sealed text, as in_score.")
      .def("enc", &Enc, "Seal in_score: its JSON text, encrypted, as standard Base64 text.")
      .def("dec", &Dec, "Open the sealed text in in_score and return the record parsed from it.");
}

void SetUp(py::module_& module) {
  // Loaded at import, in this order; a player without encrypt cannot import the module.
  py::module_::import("base64");
  py::module_::import("json");
  py::module_::import("encrypt");
  AddScoring(module);
}

}  // namespace qo::scorelock

extern "C" PYBIND11_EXPORT PyObject* PyInit_scorelock() {
  return qo::module_init::InitModule<qo::scorelock::SetUp>("scorelock", qo::scorelock::kModuleDoc);
}
