#include "lots/logic/lot_rows.h"

#include <algorithm>

#include "core/findmatch.h"
#include "core/numbers.h"
#include "core/struccells.h"
#include "core/strucmodel_state.h"
#include "platform/text.h"

namespace lots {

LotGrid GridForTyp(const std::string& typ) {
  return platform::Trim(typ) == "B" ? LotGrid::Burial : LotGrid::Owner;
}

namespace {
// A grave as it is compared: trimmed and upper-cased.
std::string GraveKey(const std::string& grave) {
  return platform::UpperCase(platform::Trim(grave));
}

// Graves fall in three bands: texts that sort before "1" (the empty grave,
// "0A"), numbers above 0 by value, the other texts ("A1", "@1"). Within the
// bands this is the pairwise rule (numbers by value when both are numbers,
// else text); the bands keep it an ordering where the pairwise rule alone
// is not ("1" < "02" by value, "02" < "0A" < "1" as text).
int32_t Band(const std::string& key) {
  if (core::Val(key) > 0) return 1;
  return key < "1" ? 0 : 2;
}

int32_t CompareKeys(const std::string& a, const std::string& b) {
  // The find patterns ("@", "*") mean nothing here: a grave is a value.
  const int32_t ba = Band(a), bb = Band(b);
  if (ba != bb) return ba < bb ? -1 : 1;
  return core::CompareTyped(a, b, ba == 1 ? "N" : "T");
}
}  // namespace

int32_t CompareLotGraves(const std::string& a, const std::string& b) {
  return CompareKeys(GraveKey(a), GraveKey(b));
}

void SortLotRows(std::vector<int32_t>& rows, const core::TableGrid& grid, int32_t graveCol) {
  if (graveCol <= 0 || graveCol >= grid.Cols()) return;
  struct Keyed {
    std::string key;
    int32_t row;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(rows.size());
  for (int32_t r : rows)
    keyed.push_back(
        {r >= 0 && r < grid.Rows() ? GraveKey(grid.TextMatrix(r, graveCol)) : std::string(), r});
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
    const int32_t c = CompareKeys(x.key, y.key);
    return c != 0 ? c < 0 : x.row < y.row;
  });
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].row;
}

std::string CompassText(int32_t blockRow, int32_t sectionRow) {
  const auto& attrs = core::StructureModel().StrucAttrs;
  for (int32_t row : {blockRow, sectionRow}) {
    if (row <= 0 || static_cast<size_t>(row) >= attrs.size()) continue;
    if (core::FindRotationItem(attrs[row]) == std::string::npos) continue;
    double angle = 0;
    float cx = 0, cy = 0;
    core::GetRotation(row, angle, cx, cy);
    if (angle == 90) return "E";
    return angle == 0 ? "N" : "NE";
  }
  return "N";
}

}  // namespace lots
