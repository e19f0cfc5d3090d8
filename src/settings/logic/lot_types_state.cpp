#include "settings/logic/lot_types_state.h"

#include "core/state_reset.h"

namespace settings {

LotTypeHandOverState& LotTypeHandOver() {
  static LotTypeHandOverState s;
  return s;
}

namespace {
// ResetAllState resets this area too.
const core::StateResetRegistration kReset([] { LotTypeHandOver().reset(); });
}  // namespace

}  // namespace settings
