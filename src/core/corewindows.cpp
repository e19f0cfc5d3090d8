/*
 * Holds the installed windows implementation in a function-local static, starting as the base that
 * shows nothing; SetWindows swaps it and returns the old one.
 */
#include "core/corewindows.h"

namespace core {
namespace {
std::unique_ptr<CoreWindows>& Installed() {
  static std::unique_ptr<CoreWindows> ui = std::make_unique<CoreWindows>();
  return ui;
}
}  // namespace

CoreWindows& Windows() { return *Installed(); }

std::unique_ptr<CoreWindows> SetWindows(std::unique_ptr<CoreWindows> ui) {
  std::unique_ptr<CoreWindows> old = std::move(Installed());
  // A null argument installs a fresh do-nothing instance, so Windows() never dereferences an empty
  // pointer.
  Installed() = ui ? std::move(ui) : std::make_unique<CoreWindows>();
  return old;
}

}  // namespace core
