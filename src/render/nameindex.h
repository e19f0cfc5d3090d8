#pragma once
// The name index record (IDX) of a map: the names of the cemetery in
// columns beside the map.
#include <cstdint>

namespace render {

// For now nothing is drawn: the index pages come with the name index.
void DrawNameIndex(int32_t record, float x, float y);

}  // namespace render
