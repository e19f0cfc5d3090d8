#include "printing/logic/preview_state.h"

#include "core/state_reset.h"

namespace printing {
MapPreviewState& Preview() {
  static MapPreviewState s;
  return s;
}

namespace {
// ResetAllState resets this area too.
const core::StateResetRegistration kReset([] { Preview().reset(); });
}  // namespace
}  // namespace printing
