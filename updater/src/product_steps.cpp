// The updater's own course of the apply (apply_steps.h): nothing noted, the real pauses.
#include "common/process/process_control.h"
#include "updater/src/apply_steps.h"

namespace qou {

namespace {

class ProductSteps final : public ApplySteps {
 public:
  void FileStepDone() override {}
  void DestinationListed(const std::wstring&) override {}
  unsigned KillPauseMs() const override { return qo::kUpdaterKillPauseMs; }
  unsigned SettlePauseMs() const override { return 1000; }
};

}  // namespace

ApplySteps& TheApplySteps() {
  static ProductSteps steps;
  return steps;
}

}  // namespace qou
