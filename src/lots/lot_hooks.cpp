#include "lots/lot_hooks.h"

#include "lots/frmOwner.h"
#include "lots/frmUpdate.h"

namespace {

class LotWindowHooks : public core::CoreWindows {
 public:
  void ShowRecordForm() override {
    frmUpdate& form = lots::RecordForm();
    // Built before it opens: the activations that follow every message box
    // of the form leave the typing alone.
    form.PrepareShowing();
    form.exec();
    form.FormShowing = 0;
  }
  void OpenStartingWindow(const std::string& startingForm) override {
    if (startingForm == "L") lots::OpenLotWindow(0);
  }
};

}  // namespace

std::unique_ptr<core::CoreWindows> NewLotWindowHooks() {
  return std::make_unique<LotWindowHooks>();
}
