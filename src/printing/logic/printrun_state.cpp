#include "printing/logic/printrun_state.h"

#include "core/state_reset.h"

namespace printing {
PrintRunState& PrintRun() {
  static PrintRunState s;
  return s;
}

namespace {
// ResetAllState resets this area too.
const core::StateResetRegistration kReset([] { PrintRun().reset(); });
}  // namespace
}  // namespace printing
