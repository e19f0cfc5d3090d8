/*
 * Gives the single program-wide MapState, created on the first call to M().
 */
#include "state.h"

namespace mapcompiler {
MapState& M() {
  static MapState s;
  return s;
}
}  // namespace mapcompiler
