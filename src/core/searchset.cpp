#include "core/searchset.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "core/burials.h"
#include "core/corewindows.h"
#include "core/graveranges.h"
#include "core/numbers.h"
#include "core/options_state.h"
#include "core/recordchecks_state.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "platform/text.h"

namespace core {

namespace {

bool IsRow(int32_t row) { return row > 0 && static_cast<size_t>(row) < StructureModel().StrucRcds.size(); }

int32_t Whole(float v) {
  return static_cast<int32_t>(std::clamp(RoundHalfEven(v), -1000000000LL, 1000000000LL));
}

}  // namespace

void ClearSearchBits() {
  for (StrucRcd& r : StructureModel().StrucRcds) r.SearchBits = 0;
}

void SetSearchBit(int32_t b, int32_t row) {
  if (b < 0 || b >= 31) return;
  auto& s = StructureModel();
  const size_t limit = s.StrucRcds.size();
  for (size_t steps = 0; IsRow(row) && steps < limit; ++steps) {
    if (row == s.CurCem) return;
    // A lot of another cemetery marks up to its own cemetery, as a lot of
    // the current one does.
    if (steps > 0 && s.StrucTypes[row] == "CEM") return;
    s.StrucRcds[row].SearchBits |= int32_t(1) << b;
    row = s.StrucRcds[row].OwnNo;
  }
}

void MarkGraveRange(int32_t graveRow, int32_t lot) {
  auto& tables = Tables();
  auto& checks = RecordChecks();
  const TableGrid* grv = tables.GrvGrid;
  const int32_t col = tables.GrvCols.Grave;
  if (!IsRow(lot) || !grv || graveRow < kFirstRecordRow || graveRow >= grv->Rows() || col <= 0 ||
      col >= grv->Cols())
    return;
  const std::string& grave = grv->TextMatrix(graveRow, col);
  if (platform::Trim(grave).empty()) return;
  ExpandGraveRange(grave, BurialLot(*grv, graveRow));
  const std::string list = checks.GraveList;
  if (list.empty() || list[0] != '/') {
    // A range that does not expand names no grave of the layout.
    SetSearchBit(0, lot);
    return;
  }
  const std::string layout = GetLotGraveList(lot);
  for (size_t p = 1; p + 2 < list.size(); p += 3)
    SetSearchBit(GravePositionInList(list.substr(p, 2), layout), lot);
}

void BuildSearchSet(const TableGrid& reportGrid) {
  if (!platform::EqualsNoCase(GetTableName(reportGrid), "grv")) return;
  auto& tables = Tables();
  auto& model = StructureModel();
  ClearSearchBits();
  const int32_t lotCol = tables.GrvCols.Lot;
  long count = 0;
  // The graves of a lot usually follow one another: a row naming the lot
  // of the row before spares the lookup.
  std::string_view prevText;
  int32_t prevLot = -1;
  for (int32_t row = kFirstRecordRow; row < reportGrid.Rows(); ++row) {
    if (reportGrid.RowHeight(row) <= 0) continue;
    ++count;
    if (lotCol <= 0 || lotCol >= reportGrid.Cols() || reportGrid.Cols() < 2) continue;
    const double recno = Val(reportGrid.TextMatrix(row, 1));
    const std::string& lotText = reportGrid.TextMatrix(row, lotCol);
    if (prevLot < 0 || lotText != prevText) {
      prevText = lotText;
      prevLot = BurialLot(reportGrid, row);
    }
    const int32_t lot = prevLot;
    if (lot == 0 || !(recno >= 0 && recno < 2147483647.0)) continue;
    MarkGraveRange(static_cast<int32_t>(RoundHalfEven(recno)), lot);
  }
  model.ReportLinesCaption = "SELECT REPORT       LINES= " + std::to_string(count);
  Windows().ShowReportLines(model.ReportLinesCaption);
}

void LoadLotGraves(int32_t lot) {
  if (lot == 0) return;
  // A lot without a type loads the empty layout, not the last one.
  const int32_t lty = IsRow(lot) ? StructureModel().StrucRcds[lot].FirstMbr : 0;
  LoadLotTypeGraves(lty > 0 ? lty : -1);
}

void LoadLotTypeGraves(int32_t lty) {
  if (lty == 0) return;
  auto& options = Options();
  auto& model = StructureModel();
  auto rec = [&](int32_t r) -> const StrucRcd& {
    static const StrucRcd none;
    return IsRow(r) ? model.StrucRcds[r] : none;
  };
  const int32_t grv = rec(lty).FirstMbr;
  LotGraveLayout& L = model.LotGraveGrid;
  L.CellWidth = Whole(rec(grv).XSize);
  L.CellHeight = Whole(rec(grv).YSize);
  model.GraveNameLineHeight =
      Whole(std::min(options.MaxNameHeight, static_cast<float>(L.CellHeight) / 4.0f));
  // The slots hold 32 graves; a bigger grid keeps its rows (graves run up
  // each column) and as many whole columns as fit.
  L.Rows = std::clamp(Whole(rec(lty).YSize), 0, kLotGraveSlots);
  L.Cols = std::clamp(Whole(rec(lty).XSize), 0, kLotGraveSlots);
  if (L.Rows > 0 && L.Cols * L.Rows > kLotGraveSlots) L.Cols = kLotGraveSlots / L.Rows;
  std::string text = IsRow(lty) ? platform::UpperCase(model.StrucAttrs[lty]) : std::string();
  std::replace(text.begin(), text.end(), '-', ' ');
  model.LotGraves.fill(std::string());
  for (int32_t i = 1; i <= L.Cols; ++i)
    for (int32_t j = 1; j <= L.Rows; ++j) {
      const int32_t k = j + (i - 1) * L.Rows;
      const size_t at = static_cast<size_t>(4 * k - 3);  // 0-based start of position 4k - 2
      const std::string id = at < text.size() ? text.substr(at, 2) : std::string();
      model.LotGraves[k] = platform::UpperCase(platform::Trim(id));
    }
}

}  // namespace core
