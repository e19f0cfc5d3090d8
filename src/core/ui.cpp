/*
 * Holds the installed CoreUi in a function-local static, first the base one that shows nothing,
 * and SetUi swaps it.
 */
#include "core/ui.h"

namespace core {
namespace {
std::unique_ptr<CoreUi>& Installed() {
  static std::unique_ptr<CoreUi> ui = std::make_unique<CoreUi>();
  return ui;
}
}  // namespace

CoreUi& Ui() { return *Installed(); }

std::unique_ptr<CoreUi> SetUi(std::unique_ptr<CoreUi> ui) {
  std::unique_ptr<CoreUi> old = std::move(Installed());
  Installed() = ui ? std::move(ui) : std::make_unique<CoreUi>();
  return old;
}

}  // namespace core
