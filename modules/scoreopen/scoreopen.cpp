// scoreopen: opens the player's sealed score records (standard Base64 outside, encrypted by the
// player's AESCipher under the score key, JSON text inside).
#include <pybind11/pybind11.h>

#include "module_init.h"
#include "scoring_type.h"

namespace py = pybind11;

namespace qo::scoreopen {

constexpr const char* kModuleDoc = "Opens sealed score records.";

// Not scorelock's type: each module has a class of its own, with its own methods.
struct Scoring {
  py::object inScore;
};

py::object Get(const Scoring& self) {
  return scoring::OpenSealed(self.inScore);
}

void AddScoring(py::module_& module) {
  if (scoring::ShareRegisteredClass<Scoring>(module)) return;
  scoring::DefineClass<Scoring>(module, "A sealed score record to open.",
                                "Keep json_score, the sealed text to open, as in_score.")
      .def("get", &Get, "Open the sealed text in in_score and return the record parsed from it.");
}

void SetUp(py::module_& module) {
  // Loaded at import, in this order; a player without encrypt cannot import the module.
  py::module_::import("base64");
  py::module_::import("json");
  py::module_::import("encrypt");
  AddScoring(module);
}

}  // namespace qo::scoreopen

extern "C" PYBIND11_EXPORT PyObject* PyInit_scoreopen() {
  return qo::module_init::InitModule<qo::scoreopen::SetUp>("scoreopen", qo::scoreopen::kModuleDoc);
}
