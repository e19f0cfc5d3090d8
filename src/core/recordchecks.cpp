#include "core/recordchecks.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/graveranges.h"
#include "core/burials.h"
#include "platform/text.h"
#include "core/tables_state.h"
#include "core/options_state.h"
#include "core/strucmodel_state.h"
#include "core/recordchecks_state.h"

namespace core {

// The rows of one lot with the grave keys of each, and per key the rows
// that hold it (indices into rows, in list order).
struct LotKeys {
  const TableGrid* grid = nullptr;
  uint64_t stamp = 0;
  int32_t lot = 0;
  std::vector<int32_t> rows;
  std::vector<std::vector<uint16_t>> keysOf;
  std::unordered_map<uint16_t, std::vector<uint32_t>> rowsOfKey;
  // Per grave key, the index of the last owner row when the grave has two
  // owners or more, and of the last burial or reservation when it has more
  // than three: where a walk over the grave's rows meets its last message.
  struct Facts {
    int64_t lastOwner = -1, lastBurial = -1;
  };
  std::unordered_map<uint16_t, Facts> facts;
  // The rows that are the same record (typ, grave, lot, first and last
  // name as held), by those values joined.
  std::unordered_map<std::string, std::vector<uint32_t>> sameRecord;
};

namespace {

using platform::Trim;

CellText Cell(const TableGrid& grid, int32_t row, int32_t col) {
  if (col <= 0 || col >= grid.Cols() || row < 0 || row >= grid.Rows()) return {};
  return grid.Text(row, col);
}

bool IsBurialOrReserved(const std::string& typ) { return typ == "B" || typ == "R"; }

// The two id characters of a grave key ("/" + 2 characters) as one number.
uint16_t KeyCode(unsigned char a, unsigned char b) { return uint16_t(a << 8 | b); }

// Every key that IsGraveInRange would find in a grave list: the two
// characters after each "/". Sorted, for binary search.
std::vector<uint16_t> ListKeys(const std::string& list) {
  std::vector<uint16_t> keys;
  for (size_t p = 0; p + 2 < list.size(); ++p)
    if (list[p] == '/') keys.push_back(KeyCode(list[p + 1], list[p + 2]));
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

// The rows of a lot's burial list, in list order. The walk ends after as
// many steps as there are nodes, so a damaged chain cannot hold it.
std::vector<int32_t> LotRows(int32_t lotRow) {
  const auto& g = StructureModel();
  std::vector<int32_t> rows;
  if (lotRow <= 0 || size_t(lotRow) >= g.StrucRcds.size()) return rows;
  int32_t node = g.StrucRcds[size_t(lotRow)].FirstBurial;
  for (size_t steps = 0; node > 0 && size_t(node) < g.BurialNodes.size() &&
                         steps < g.BurialNodes.size();
       ++steps) {
    rows.push_back(g.BurialNodes[size_t(node)].GraveRow);
    node = g.BurialNodes[size_t(node)].NextNode;
  }
  return rows;
}

// Set while a LotCheckScope lives: the lot expanded last, kept for the next
// row of the same lot.
LotKeys*& ScopeKeys() {
  static LotKeys* keys = nullptr;
  return keys;
}

// The values that make two rows of a lot the same record.
std::string RecordKey(const TableGrid& grid, int32_t row) {
  const auto& c = Tables().GrvCols;
  std::string key;
  for (int32_t col : {c.Typ, c.Grave, c.Lot, c.First, c.Last}) {
    key += Cell(grid, row, col);
    key += '\0';
  }
  return key;
}

void ExpandLot(const TableGrid& grid, int32_t lotRow, LotKeys& k) {
  auto& checks = RecordChecks();
  const auto& c = Tables().GrvCols;
  k.rowsOfKey.clear();
  k.facts.clear();
  k.sameRecord.clear();
  k.grid = &grid;
  k.stamp = grid.Stamp();
  k.lot = lotRow;
  // Every row of the lot is expanded once, whatever the number of graves of
  // the row under check ("1-1000" would otherwise expand each row 1000 times).
  k.rows = LotRows(lotRow);
  k.keysOf.clear();
  k.keysOf.reserve(k.rows.size());
  for (size_t i = 0; i < k.rows.size(); ++i) {
    ExpandGraveRange(Cell(grid, k.rows[i], c.Grave), lotRow);
    k.keysOf.push_back(ListKeys(checks.GraveList));
    for (uint16_t key : k.keysOf.back()) k.rowsOfKey[key].push_back(static_cast<uint32_t>(i));
    k.sameRecord[RecordKey(grid, k.rows[i])].push_back(static_cast<uint32_t>(i));
  }
  for (const auto& [key, holding] : k.rowsOfKey) {
    int owners = 0, burials = 0;
    LotKeys::Facts& f = k.facts[key];
    for (uint32_t i : holding) {
      const std::string typ = Trim(Cell(grid, k.rows[i], c.Typ));
      if (typ == "O" && ++owners > 1) f.lastOwner = i;
      if (IsBurialOrReserved(typ) && ++burials > 3) f.lastBurial = i;
    }
  }
}

}  // namespace

LotCheckScope::LotCheckScope() : keys_(new LotKeys), outer_(ScopeKeys()) { ScopeKeys() = keys_; }
LotCheckScope::~LotCheckScope() {
  ScopeKeys() = outer_;
  delete keys_;
}

void SetRecordChecks(int value) {
  auto& g = RecordChecks();
  g.ErrChkBadGraveId = g.ErrChkBadLotId = g.ErrChkBadDate = g.ErrChkGraveOverfull =
      g.ErrChkDupRecord = g.ErrChkMultiOwner = value;
}

void CheckBurialRcd(const TableGrid& grid, int32_t row) {
  auto& tables = Tables();
  auto& options = Options();
  auto& checks = RecordChecks();
  const auto& c = tables.GrvCols;
  checks.RcdErrText.clear();

  std::vector<int32_t> dateCols = {c.DeathDate, c.BirthDate};
  if (options.ShowBurialDateCol) dateCols.push_back(c.BurialDate);
  for (int32_t col : dateCols) {
    std::string date = NormalizeDate(Cell(grid, row, col));
    if (!date.empty() && !IsValidDate(DateForCompare(date)) && checks.ErrChkBadDate)
      checks.RcdErrText = "Bad date";
  }

  if (Cell(grid, row, c.First).empty()) checks.RcdErrText = "Missing First Name";
  if (Cell(grid, row, c.Last).empty()) checks.RcdErrText = "Missing last Name";

  // A blank lot id names no lot (it would otherwise find the map's first lot).
  int32_t lot = BurialLot(grid, row);
  if (lot > 0) {
    if (CheckGraveId(Cell(grid, row, c.Grave), lot, Cell(grid, row, c.Typ)) > 0)
      checks.RcdErrText = checks.GraveIdErrText;
    CheckGraveConflicts(grid, lot, row);
  } else if (checks.ErrChkBadLotId) {
    checks.RcdErrText = "*Bad Lot No";
  }
}

int32_t CheckGraveId(const std::string& grave, int32_t lotRow, const std::string& type) {
  auto& g = RecordChecks();
  g.GraveIdErrText.clear();
  if (!g.ErrChkBadGraveId) return kGraveIdOk;
  ExpandGraveRange(grave, lotRow);
  if (grave.find(',') != std::string::npos) {
    g.GraveIdErrText = "Commas not allowed in grave id";
    return kGraveIdBad;
  }
  const std::string list = g.GraveList;
  if (list.empty() || list[0] != '/') {
    g.GraveIdErrText = list;
    return kGraveIdBad;
  }
  // Only the first and the last grave are looked up; the graves between
  // them are not tested.
  std::string first = list.size() >= 3 ? list.substr(1, 2) : std::string();
  std::string last = list.size() >= 3 ? list.substr(list.size() - 3, 2) : std::string();
  const std::string layout = GetLotGraveList(lotRow);
  if (GravePositionInList(first, layout) == 0 || GravePositionInList(last, layout) == 0) {
    g.GraveIdErrText = "Bad Grave ID";
    return kGraveNotInLayout;
  }
  if (IsBurialOrReserved(Trim(type)) && list.size() > 4) {
    g.GraveIdErrText = "Grave range not allowed on burial or reserved records";
    return kGraveIdBad;
  }
  return kGraveIdOk;
}

void CheckGraveConflicts(const TableGrid& grid, int32_t lotRow, int32_t row) {
  auto& tables = Tables();
  auto& checks = RecordChecks();
  const auto& c = tables.GrvCols;
  const std::string& grave = Cell(grid, row, c.Grave);
  if (grave.empty() && checks.ErrChkBadGraveId) {
    checks.RcdErrText = "Bad grave id.";
    return;
  }
  ExpandGraveRange(grave, lotRow);
  const std::string mine = checks.GraveList;
  // A range that did not expand names no grave; its error text is reported
  // by the grave id check, not read as a list of graves.
  if (mine.empty() || mine[0] != '/') return;

  // The lot's rows with their graves: from the scope when it holds this
  // lot of this unchanged grid, else expanded now.
  LotKeys local;
  LotKeys* held = ScopeKeys();
  LotKeys& k = held ? *held : local;
  if (!held || k.grid != &grid || k.stamp != grid.Stamp() || k.lot != lotRow) ExpandLot(grid, lotRow, k);
  const std::vector<int32_t>& rows = k.rows;

  const std::string myTyp = Trim(Cell(grid, row, c.Typ));
  const std::string& myFirst = Cell(grid, row, c.First);
  // The messages of one grave: each failing test overwrites the one before,
  // so the last message met decides.
  // The row's own duplicates: the rows of the lot holding the same record.
  const std::vector<uint32_t>* same = nullptr;
  if (checks.ErrChkDupRecord && myFirst != "?") {
    const auto found = k.sameRecord.find(RecordKey(grid, row));
    if (found != k.sameRecord.end()) same = &found->second;
  }
  // The messages of one grave as a walk over its rows in list order would
  // leave them: each failing test overwrites the one before, so the last
  // message met decides (at one row the later test).
  auto lastMessage = [&](uint16_t key) {
    std::string msg;
    int64_t at = -1;
    int rank = -1;
    auto meet = [&](int64_t index, int order, const std::string& text) {
      if (index < 0 || index < at || (index == at && order < rank)) return;
      at = index;
      rank = order;
      msg = text;
    };
    if (same)
      for (auto i = same->rbegin(); i != same->rend(); ++i)
        if (rows[*i] != row) {
          meet(*i, 0, "Duplicate record.");
          break;
        }
    const auto f = k.facts.find(key);
    if (f != k.facts.end()) {
      if (myTyp == "O" && checks.ErrChkMultiOwner) meet(f->second.lastOwner, 1, "Multiple owners for grave");
      if (IsBurialOrReserved(myTyp) && checks.ErrChkGraveOverfull)
        meet(f->second.lastBurial, 2, "Over " + std::to_string(3) + " rsvd or buried in grave");
    }
    return msg;
  };

  // The graves of the row in order, each looked at once: a grave that comes
  // again gives the same messages again, so the last grave with a message
  // decides what the whole walk would have left.
  std::vector<bool> seen(1 << 16);
  size_t count = (mine.size() - 1) / 3;
  for (size_t k = count; k-- > 0;) {
    std::string key = GraveKey(mine.substr(1 + 3 * k, 2));
    uint16_t code = KeyCode(key[1], key[2]);
    if (seen[code]) continue;
    seen[code] = true;
    std::string msg = lastMessage(code);
    if (!msg.empty()) {
      checks.RcdErrText = msg;
      return;
    }
  }
}

}  // namespace core
