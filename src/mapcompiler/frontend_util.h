#pragma once
// Small helpers shared by the front end's source files; not for other code.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/numbers.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "mapcompiler/compiler_state.h"
#include "mapcompiler/number.h"
#include "platform/text.h"

namespace mapcompiler::fe {

inline std::string Upper(const std::string& s) { return platform::UpperCase(s); }
inline std::string Trim(const std::string& s) { return platform::Trim(s); }

// Splits at every separator; "" gives one empty piece (platform::Split).
using platform::Split;

// A count or a row read as a whole number, rounded half to even. It is held
// inside a range an int32 can take (typed text can hold 1E300): only the
// members per row of a token and the row links come here, and any count of
// a billion or more puts every member of a token in one row, as the number
// itself would.
inline int32_t WholeNumber(double v) {
  if (!(v == v)) return 0;
  if (v > 1e9) v = 1e9;
  if (v < -1e9) v = -1e9;
  return static_cast<int32_t>(core::RoundHalfEven(v));
}
inline int32_t WholeNumber(const std::string& text) { return WholeNumber(ReadNumber(text)); }

// A number in plain decimal notation with a period, never an exponent.
inline std::string PlainNumber(double v) {
  const std::string s = core::PlainNumberText(v);
  return s == "-0" ? "0" : s;
}

inline bool IsRecordType(const std::string& t) {
  static const char* const kTypes[] = {"MAP", "LTY", "GRV", "IDX", "CEM", "SEC", "BLK", "LOT", "TXT",
                                       "PIK", "BOX", "CIR", "LIN", "VBL", "NAM", "SPC", "MRK", "DIM"};
  for (const char* k : kTypes)
    if (t == k) return true;
  return false;
}

// Struc cells of the compile, by row and column; rows outside the records
// read as "".
inline core::TableGrid& Struc() { return *core::Tables().StrucGrid; }
inline const core::StrucColumns& Cols() { return core::StructureModel().StrucCols; }
inline std::string StrucCell(int32_t row, int32_t col) {
  const core::TableGrid* g = core::Tables().StrucGrid;
  if (!g || row < core::kFirstRecordRow || row >= g->Rows() || col <= 0 || col >= g->Cols()) return {};
  return g->Text(row, col);
}
inline void SetStrucCell(int32_t row, int32_t col, std::string_view value) {
  core::TableGrid& g = Struc();
  if (row < core::kFirstRecordRow || row >= g.Rows() || col <= 0 || col >= g.Cols()) return;
  g.SetText(row, col, value);
}
// Cuts (or grows) the struc grid to `rows` rows as TableGrid::SetRows does.
void CutStrucRows(int32_t rows);
// Appends `count` live record rows as core::AppendRows does.
void AppendStrucRows(int32_t count);

// A link cell (FirstMbr, NextSib, OwnNo) as a row; anything that is not a
// record row of the table is 0.
inline int32_t LinkCell(int32_t row, int32_t col) {
  const core::TableGrid* g = core::Tables().StrucGrid;
  if (!g || row < core::kFirstRecordRow || row >= g->Rows() || col <= 0 || col >= g->Cols()) return 0;
  const int32_t r = WholeNumber(ReadNumber(g->Text(row, col)));
  return r >= core::kFirstRecordRow && r < g->Rows() ? r : 0;
}

// Whether an attribute text holds the item: a "/"-separated item whose
// first "."-field is the name. Whole items only, so the text item
// "T.Carrot.36" holds no rotation "ROT." and "T.LVLS" no levels.
inline bool HasAttrItem(const std::string& attr, const std::string& name) {
  for (const std::string& item : Split(attr, '/')) {
    const std::string t = Trim(item);
    const size_t dot = t.find('.');
    if (t.substr(0, dot) == name) return true;
  }
  return false;
}

}  // namespace mapcompiler::fe
