#include "core/burials.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "platform/text.h"

namespace core {

namespace {

// A node for a new list entry: a freed one first, else the next unused one.
int32_t TakeNode() {
  auto& s = StructureModel();
  if (s.FreeHead > 0) {
    const int32_t n = s.FreeHead;
    s.FreeHead = s.BurialNodes[n].NextNode;
    return n;
  }
  const int32_t n = ++s.NodesUsed;
  if (s.BurialNodes.size() <= static_cast<size_t>(n)) s.BurialNodes.resize(n + 21);
  return n;
}

bool IsLotRow(int32_t lot) { return lot > 0 && static_cast<size_t>(lot) < StructureModel().StrucRcds.size(); }

// Whether a list walk may step onto the node after the steps taken: a node
// that exists, and fewer steps than there are nodes, so that even a list
// damaged into a loop ends the walk.
bool Walkable(int32_t node, size_t steps) {
  const size_t n = StructureModel().BurialNodes.size();
  return node > 0 && static_cast<size_t>(node) < n && steps < n;
}

// The LOT a lot cell names; 0 for a blank cell or one that names no lot.
int32_t LotNamed(const std::string& cell) {
  // A blank id would find the first lot of the map: a grave without a lot
  // belongs to no lot.
  if (cell.find_first_not_of(' ') == std::string::npos) return 0;
  const int32_t lot = FindStrucRcd(cell, "LOT");
  return IsLotRow(lot) ? lot : 0;
}

}  // namespace

int32_t BurialLot(const TableGrid& grid, int32_t row) {
  const int32_t col = Tables().GrvCols.Lot;
  if (row < 0 || row >= grid.Rows() || col <= 0 || col >= grid.Cols()) return 0;
  return LotNamed(grid.Text(row, col));
}

namespace {

void BuildLists(const TableGrid& grid, std::vector<int32_t>* rowLots) {
  auto& tables = Tables();
  auto& model = StructureModel();
  model.BurialNodes.assign(1, BurialNode{});
  model.NodesUsed = 0;
  model.FreeHead = 0;
  for (StrucRcd& r : model.StrucRcds) r.FirstBurial = 0;
  if (rowLots) rowLots->assign(static_cast<size_t>(std::max(grid.Rows(), 0)), -1);
  const int32_t col = tables.GrvCols.Lot;
  if (col <= 0 || col >= grid.Cols()) return;
  model.BurialNodes.reserve(static_cast<size_t>(grid.Rows()) + 21);

  // The graves of a lot usually follow one another: a row naming the lot
  // of the row before spares the lookup.
  std::string_view prevText;
  int32_t prevLot = -1;
  // Rows come in ascending order, so each goes to the end of its list: the
  // tails kept here spare the walk that LinkBurial makes.
  std::vector<int32_t> tail(model.StrucRcds.size(), 0);
  constexpr int32_t kAhead = 16;  // rows whose texts are fetched ahead of their turn
  for (int32_t row = kFirstRecordRow; row < grid.Rows(); ++row) {
    // Each row's texts lie in a line of their own in memory, far from the
    // cache once a big table has been read in: fetched ahead, they are
    // there when their row comes.
    if (row + kAhead < grid.Rows()) {
      __builtin_prefetch(grid.Text(row + kAhead, 0).data());
      __builtin_prefetch(grid.Text(row + kAhead, col).data());
    }
    const std::string_view kind = grid.Text(row, 0);
    if (kind.empty() || kind[0] != 'D') continue;
    const std::string_view text = grid.Text(row, col);
    if (prevLot < 0 || text != prevText) {
      prevText = text;
      prevLot = LotNamed(grid.Text(row, col));
    }
    const int32_t lot = prevLot;
    if (rowLots) (*rowLots)[static_cast<size_t>(row)] = lot;
    if (lot == 0) continue;
    const int32_t n = TakeNode();
    model.BurialNodes[n] = BurialNode{row, 0};
    if (tail[lot])
      model.BurialNodes[tail[lot]].NextNode = n;
    else
      model.StrucRcds[lot].FirstBurial = n;
    tail[lot] = n;
  }
}

}  // namespace

void BuildBurialLists(const TableGrid& grid) { BuildLists(grid, nullptr); }
void BuildBurialLists(const TableGrid& grid, std::vector<int32_t>& rowLots) { BuildLists(grid, &rowLots); }

int32_t LinkBurial(const TableGrid& grid, int32_t row) {
  const int32_t lot = BurialLot(grid, row);
  if (lot == 0) return 0;
  auto& s = StructureModel();
  int32_t prev = 0, cur = s.StrucRcds[lot].FirstBurial;
  size_t steps = 0;
  while (Walkable(cur, steps) && s.BurialNodes[cur].GraveRow < row) {
    prev = cur;
    cur = s.BurialNodes[cur].NextNode;
    ++steps;
  }
  if (!Walkable(cur, steps)) cur = 0;  // the end of the list, or where a damaged one is cut
  if (cur > 0 && s.BurialNodes[cur].GraveRow == row) return lot;  // linked already
  const int32_t n = TakeNode();
  s.BurialNodes[n] = BurialNode{row, cur};
  if (prev)
    s.BurialNodes[prev].NextNode = n;
  else
    s.StrucRcds[lot].FirstBurial = n;
  return lot;
}

void UnlinkBurial(const TableGrid& grid, int32_t row) {
  const int32_t lot = BurialLot(grid, row);
  if (lot == 0) return;
  auto& s = StructureModel();
  int32_t prev = 0, cur = s.StrucRcds[lot].FirstBurial;
  size_t steps = 0;
  while (Walkable(cur, steps) && s.BurialNodes[cur].GraveRow != row) {
    prev = cur;
    cur = s.BurialNodes[cur].NextNode;
    ++steps;
  }
  if (!Walkable(cur, steps)) return;
  if (prev)
    s.BurialNodes[prev].NextNode = s.BurialNodes[cur].NextNode;
  else
    s.StrucRcds[lot].FirstBurial = s.BurialNodes[cur].NextNode;
  s.BurialNodes[cur].NextNode = s.FreeHead;
  s.FreeHead = cur;
}

void IndexBurialIds(const TableGrid& grid) {
  BurialIdIndex& ix = StructureModel().BurialIds;
  ix.rows.clear();
  ix.grid = &grid;
  ix.stamp = grid.Stamp();
  ix.col = Tables().GrvCols.BurialId;
  ix.built = true;
  if (ix.col <= 0 || ix.col >= grid.Cols()) return;
  ix.rows.reserve(static_cast<size_t>(grid.Rows()));
  // Rows go in ascending order and the first row of an id stays.
  for (int32_t row = kFirstRecordRow; row < grid.Rows(); ++row) ix.rows.emplace(grid.Text(row, ix.col), row);
}

void InvalidateBurialIdIndex() { StructureModel().BurialIds = BurialIdIndex{}; }

int32_t FindBurialId(const TableGrid& grid, const std::string& id) {
  const int32_t col = Tables().GrvCols.BurialId;
  if (col <= 0 || col >= grid.Cols()) return 0;
  BurialIdIndex& ix = StructureModel().BurialIds;
  if (!ix.built || ix.grid != &grid || ix.col != col || ix.stamp != grid.Stamp()) {
    // The grid changed since the index was made. One lookup after an edit
    // costs a scan, as it always did; a second lookup without a change in
    // between remakes the index, which then serves the lookups that follow.
    if (ix.grid != &grid || ix.col != col || ix.lastScanStamp != grid.Stamp()) {
      ix.lastScanStamp = grid.Stamp();
      ix.grid = &grid;
      ix.col = col;
      ix.built = false;
      for (int32_t row = kFirstRecordRow; row < grid.Rows(); ++row)
        if (grid.Text(row, col) == id) return row;
      return 0;
    }
    IndexBurialIds(grid);
  }
  const auto it = ix.rows.find(id);
  return it == ix.rows.end() ? 0 : it->second;
}

int32_t FindBurialIdNoCase(const TableGrid& grid, const std::string& id) {
  const int32_t col = Tables().GrvCols.BurialId;
  if (col <= 0 || col >= grid.Cols()) return 0;
  const std::string key = platform::UpperCase(platform::Trim(id));
  if (key.empty()) return 0;
  for (int32_t row = kFirstRecordRow; row < grid.Rows(); ++row) {
    const std::string_view cell = grid.Text(row, col);
    // Most cells differ in length already; only those are upper-cased.
    if (cell.size() < key.size()) continue;
    if (platform::UpperCase(platform::Trim(cell)) == key) return row;
  }
  return 0;
}

}  // namespace core
