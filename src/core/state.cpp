#include "state.h"

namespace core {
CoreState& G() {
  static CoreState s;
  return s;
}
}  // namespace core
