#include "core/searchset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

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

namespace {

// The grave row's range text, or nothing where MarkGraveRange marks nothing
// (no such row, no grave column, a blank range).
std::optional<CellText> GraveRangeOf(int32_t graveRow) {
  auto& tables = Tables();
  const TableGrid* grv = tables.GrvGrid;
  const int32_t col = tables.GrvCols.Grave;
  if (!grv || graveRow < kFirstRecordRow || graveRow >= grv->Rows() || col <= 0 || col >= grv->Cols())
    return std::nullopt;
  const CellText grave = grv->Text(graveRow, col);
  if (grave.find_first_not_of(' ') == std::string_view::npos) return std::nullopt;  // blank
  return grave;
}

// The bits MarkGraveRange sets on the lot itself for a range expanded for
// rangeLot.
uint32_t GraveRangeBits(const std::string& grave, int32_t rangeLot, int32_t lot) {
  ExpandGraveRange(grave, rangeLot);
  const std::string& list = RecordChecks().GraveList;
  // A range that does not expand names no grave of the layout.
  if (list.empty() || list[0] != '/') return 1u;
  const std::string layout = GetLotGraveList(lot);
  uint32_t bits = 0;
  for (size_t p = 1; p + 2 < list.size(); p += 3) {
    const int32_t b = GravePositionInList(list.substr(p, 2), layout);
    if (b >= 0 && b < 31) bits |= uint32_t(1) << b;
  }
  return bits;
}

// ORs the bits into the record and its owners as SetSearchBit does for each.
void SetSearchBits(uint32_t bits, int32_t row) {
  auto& s = StructureModel();
  const size_t limit = s.StrucRcds.size();
  for (size_t steps = 0; bits && IsRow(row) && steps < limit; ++steps) {
    if (row == s.CurCem) return;
    if (steps > 0 && s.StrucTypes[row] == "CEM") return;
    s.StrucRcds[row].SearchBits |= static_cast<int32_t>(bits);
    row = s.StrucRcds[row].OwnNo;
  }
}

// What a lot's grave list depends on: its lot type row, -1 for none.
int32_t LayoutKey(int32_t lot) {
  const auto& s = StructureModel();
  if (lot <= 0 || size_t(lot) >= s.StrucRcds.size()) return -1;
  const int32_t lty = s.StrucRcds[size_t(lot)].FirstMbr;
  return lty > 0 && size_t(lty) < s.StrucAttrs.size() ? lty : -1;
}

// The lot a lot cell names, remembering the last cell: the graves of a lot
// usually follow one another. Rows of knownGrid are answered from `known`
// where it holds a lot for them (0 or more; -1: not looked up).
class LotLookup {
 public:
  LotLookup(const TableGrid* knownGrid = nullptr, const std::vector<int32_t>* known = nullptr)
      : knownGrid_(known ? knownGrid : nullptr), known_(known) {}
  int32_t Of(const TableGrid& grid, int32_t row) {
    const int32_t col = Tables().GrvCols.Lot;
    if (row < 0 || row >= grid.Rows() || col <= 0 || col >= grid.Cols()) return 0;
    if (&grid == knownGrid_ && static_cast<size_t>(row) < known_->size() && (*known_)[static_cast<size_t>(row)] >= 0)
      return (*known_)[static_cast<size_t>(row)];
    const std::string_view text = grid.Text(row, col);
    if (!remembered_ || text != text_) {
      text_ = text;
      lot_ = BurialLot(grid, row);
      remembered_ = true;
    }
    return lot_;
  }

 private:
  const TableGrid* knownGrid_;
  const std::vector<int32_t>* known_;
  bool remembered_ = false;
  std::string text_;
  int32_t lot_ = 0;
};

}  // namespace

void MarkGraveRange(int32_t graveRow, int32_t lot) {
  if (!IsRow(lot)) return;
  const std::optional<CellText> grave = GraveRangeOf(graveRow);
  if (!grave) return;
  SetSearchBits(GraveRangeBits(*grave, BurialLot(*Tables().GrvGrid, graveRow), lot), lot);
}

namespace {

// A range text of at most 7 bytes (its bytes, its length in the top byte)
// and the pair of layouts it was expanded for: the key of its bits.
struct ShortRangeKey {
  uint64_t layouts = 0;
  uint64_t text = 0;
  bool operator==(const ShortRangeKey&) const = default;
};
struct ShortRangeHash {
  size_t operator()(const ShortRangeKey& k) const {
    uint64_t h = (k.layouts ^ (k.text * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
    return size_t(h ^ (h >> 31));
  }
};

// The bits of the short ranges met so far, in one flat table probed in
// line: a cemetery has few distinct grave ids and lot types, so the table
// stays small and in the cache, where a node map's lookup for each of tens
// of thousands of rows cost more than the rest of the row's work. A key's
// text is never 0 (its length is in its top byte), which marks a free slot.
class ShortRangeTable {
 public:
  ShortRangeTable() : slots_(64) {}
  // The slot of the key: found, or free (fresh) and now holding the key.
  uint32_t& At(const ShortRangeKey& k, bool& fresh) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    Slot& s = Probe(k);
    fresh = s.key.text == 0;
    if (fresh) {
      s.key = k;
      ++count_;
    }
    return s.bits;
  }

 private:
  struct Slot {
    ShortRangeKey key;
    uint32_t bits = 0;
  };
  Slot& Probe(const ShortRangeKey& k) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = ShortRangeHash()(k) & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.key.text == 0 || s.key == k) return s;
    }
  }
  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.key.text != 0) Probe(s.key) = s;
  }
  std::vector<Slot> slots_;
  size_t count_ = 0;
};

// The grave row a select row stands for: its record number cell. Nearly
// every cell is a plain whole number, read here as Val and RoundHalfEven
// read it; anything else goes to them. -1: no row.
int32_t RecordRowOf(std::string_view text) {
  if (!text.empty() && text.size() <= 9) {
    int32_t n = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10 + (text[i] - '0');
    if (i == text.size()) return n;
  }
  const double recno = Val(text);
  if (!(recno >= 0 && recno < 2147483647.0)) return -1;
  return static_cast<int32_t>(RoundHalfEven(recno));
}

// The masks from the record rows of a grid that stands for the select
// table's rows (the select table itself, or the grave table it is a whole
// copy of), those that shown accepts.
template <class Shown>
void BuildSearchSetFrom(const TableGrid& rows, Shown shown, const std::vector<int32_t>* graveLots = nullptr) {
  auto& tables = Tables();
  auto& model = StructureModel();
  ClearSearchBits();
  const int32_t lotCol = tables.GrvCols.Lot;
  // The bits of each lot are gathered first and handed to its owners once;
  // the bits of a range depend only on its text and the two lot types, so
  // each such triple is expanded once.
  std::vector<uint32_t> lotBits(model.StrucRcds.size(), 0);
  std::unordered_map<std::string, uint32_t> rangeBits;
  ShortRangeTable shortRangeBits;
  std::string key;
  // One lookup serves both grids: a report row and the grave row it stands
  // for name the same lot, so the grave row's cell finds it remembered.
  LotLookup lots(Tables().GrvGrid, graveLots);
  int32_t lastGraveRow = 0, lastLot = 0;
  long count = 0;
  for (int32_t row = kFirstRecordRow; row < rows.Rows(); ++row) {
    if (!shown(row)) continue;
    ++count;
    if (lotCol <= 0 || lotCol >= rows.Cols() || rows.Cols() < 2) continue;
    const int32_t graveRow = RecordRowOf(rows.Text(row, 1));
    const int32_t lot = lots.Of(rows, row);
    if (lot == 0 || graveRow < 0) continue;
    if (!IsRow(lot)) continue;
    const std::optional<CellText> grave = GraveRangeOf(graveRow);
    if (!grave) continue;
    const int32_t rangeLot = lots.Of(*tables.GrvGrid, graveRow);
    const int32_t layouts[2] = {LayoutKey(rangeLot), LayoutKey(lot)};
    uint32_t bits;
    if (grave->size() <= 7) {
      // A short range (a grave id, "1-8", nearly every row) is keyed as two
      // numbers: building a string key for every row cost more than the
      // rest of the row's work.
      ShortRangeKey k{(uint64_t(uint32_t(layouts[0])) << 32) | uint32_t(layouts[1]), uint64_t(grave->size()) << 56};
      std::memcpy(&k.text, grave->data(), grave->size());
      bool fresh = false;
      uint32_t& known = shortRangeBits.At(k, fresh);
      if (fresh) known = GraveRangeBits(*grave, rangeLot, lot);
      bits = known;
    } else {
      key.assign(reinterpret_cast<const char*>(layouts), sizeof layouts);
      key += *grave;
      auto [at, fresh] = rangeBits.try_emplace(key, 0);
      if (fresh) at->second = GraveRangeBits(*grave, rangeLot, lot);
      bits = at->second;
    }
    lotBits[size_t(lot)] |= bits;
    lastGraveRow = graveRow;
    lastLot = lot;
  }
  for (size_t lot = 0; lot < lotBits.size(); ++lot) SetSearchBits(lotBits[lot], static_cast<int32_t>(lot));
  // The range checks' scratch texts end as the last row left them.
  if (lastLot) MarkGraveRange(lastGraveRow, lastLot);
  model.ReportLinesCaption = "SELECT REPORT       LINES= " + std::to_string(count);
  Windows().ShowReportLines(model.ReportLinesCaption);
}

}  // namespace

void BuildSearchSet(const TableGrid& reportGrid) {
  if (!platform::EqualsNoCase(GetTableName(reportGrid), "grv")) return;
  BuildSearchSetFrom(reportGrid, [&](int32_t row) { return reportGrid.RowHeight(row) > 0; });
}

namespace {

void BuildSetOfWholeCopy(const TableGrid& reportGrid, const std::vector<int32_t>* graveLots) {
  const TableGrid* grv = Tables().GrvGrid;
  if (!grv || grv == &reportGrid || reportGrid.Rows() != grv->Rows() || reportGrid.Cols() != grv->Cols()) {
    BuildSearchSet(reportGrid);
    return;
  }
  if (!platform::EqualsNoCase(GetTableName(reportGrid), "grv")) return;
  // The copy shows a row the grave table does not hide; its texts are the
  // grave table's, which are read where the grave rows are read anyway.
  BuildSearchSetFrom(*grv, [&](int32_t row) { return grv->RowHeight(row) != 0; }, graveLots);
}

}  // namespace

void BuildSearchSetOfWholeCopy(const TableGrid& reportGrid) { BuildSetOfWholeCopy(reportGrid, nullptr); }
void BuildSearchSetOfWholeCopy(const TableGrid& reportGrid, const std::vector<int32_t>& graveLots) {
  BuildSetOfWholeCopy(reportGrid, &graveLots);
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
  // A drawing loads the same few types lot after lot: when everything the
  // layout is made from is as it was last time, and the model still holds
  // what that load left (other code may have put something else there since),
  // there is nothing to do. Both are compared in full, never assumed.
  struct Loaded {
    bool valid = false;
    int32_t lty = 0, grv = 0;
    float ltyX = 0, ltyY = 0, grvX = 0, grvY = 0, maxNameHeight = 0;
    std::string attrs;
    LotGraveLayout grid;
    int32_t lineHeight = 0;
    LotGraveIds graves;
  };
  thread_local Loaded last;
  const bool attrsSame = IsRow(lty) ? model.StrucAttrs[lty] == last.attrs : last.attrs.empty();
  if (last.valid && last.lty == lty && last.grv == grv && last.ltyX == rec(lty).XSize &&
      last.ltyY == rec(lty).YSize && last.grvX == rec(grv).XSize && last.grvY == rec(grv).YSize &&
      last.maxNameHeight == options.MaxNameHeight && attrsSame && last.grid.Cols == L.Cols &&
      last.grid.Rows == L.Rows && last.grid.CellWidth == L.CellWidth && last.grid.CellHeight == L.CellHeight &&
      last.lineHeight == model.GraveNameLineHeight && last.graves == model.LotGraves)
    return;
  last.valid = false;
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
  last.lty = lty;
  last.grv = grv;
  last.ltyX = rec(lty).XSize;
  last.ltyY = rec(lty).YSize;
  last.grvX = rec(grv).XSize;
  last.grvY = rec(grv).YSize;
  last.maxNameHeight = options.MaxNameHeight;
  last.attrs = IsRow(lty) ? model.StrucAttrs[lty] : std::string();
  last.grid = L;
  last.lineHeight = model.GraveNameLineHeight;
  last.graves = model.LotGraves;
  last.valid = true;
}

}  // namespace core
