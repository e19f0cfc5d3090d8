#include "render/nameindex.h"

namespace render {

void DrawNameIndex(int32_t, float, float) {}

}  // namespace render
