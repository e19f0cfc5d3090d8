#pragma once
// Safe reads of the structure arrays for the drawing code: a damaged or
// half-built structure hands out rows that do not exist, and a drawing must
// then show less, never read past an array.
#include <cstdint>
#include <string>
#include <vector>

#include "core/strucmodel_state.h"
#include "platform/text.h"

namespace render {

// The entry of a per-row array, "" past its end.
inline const std::string& Cell(const std::vector<std::string>& v, int32_t row) {
  static const std::string empty;
  return row >= 0 && size_t(row) < v.size() ? v[row] : empty;
}

// The structure record of a row, nullptr for row 0 or a row past the end.
inline const core::StrucRcd* Rcd(int32_t row) {
  const auto& r = core::StructureModel().StrucRcds;
  return row > 0 && size_t(row) < r.size() ? &r[row] : nullptr;
}

// The pieces of a text between the separators (platform::Split).
using platform::Split;

}  // namespace render
