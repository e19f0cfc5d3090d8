/*
 * Turns a hand-back key into the window it names, then runs the opener the main window registered
 * for that window, if it has one.
 */
#include "windowkit/logic/handback.h"

namespace windowkit {

HandBackTarget HandBackTargetOf(const std::string& key) {
  if (key == "F5") return HandBackTarget::LotWindow;
  if (key == "F6") return HandBackTarget::SelectTable;
  if (key == "F8") return HandBackTarget::PanWindow;
  return HandBackTarget::None;
}

void HandBackDispatcher::Register(HandBackTarget target, std::function<void()> opener) {
  if (target == HandBackTarget::None) return;
  // The enum's value is the slot: None is 0 and is refused above, so slots 1 to 3 hold the openers
  // of the three windows.
  openers_[static_cast<size_t>(target)] = std::move(opener);
}

bool HandBackDispatcher::Open(const std::string& key) const {
  const HandBackTarget target = HandBackTargetOf(key);
  if (target == HandBackTarget::None) return false;
  const std::function<void()>& opener = openers_[static_cast<size_t>(target)];
  if (!opener) return false;
  opener();
  return true;
}

}  // namespace windowkit
