#include "state.h"

namespace render {
RenderState& R() {
  static RenderState s;
  return s;
}
}  // namespace render
