/*
 * P() hands out one PrintingState, built at first call, shared.
 */
#include "state.h"

namespace printing {
PrintingState& P() {
  static PrintingState s;
  return s;
}
}  // namespace printing
