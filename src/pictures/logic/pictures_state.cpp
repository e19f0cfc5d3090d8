#include "pictures/logic/pictures_state.h"

#include "core/state_reset.h"

namespace pictures {
PicturesState& Pictures() {
  static PicturesState s;
  return s;
}

namespace {
// ResetAllState resets this area too.
const core::StateResetRegistration kReset([] { Pictures().reset(); });
}  // namespace
}  // namespace pictures
