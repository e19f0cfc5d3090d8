#include "mapcompiler/compiler_state.h"

#include "core/state_reset.h"

namespace mapcompiler {
CompilerState& Compiler() {
  static CompilerState s;
  return s;
}

namespace {
// ResetAllState resets this area too.
const core::StateResetRegistration kReset([] { Compiler().reset(); });
}  // namespace
}  // namespace mapcompiler
