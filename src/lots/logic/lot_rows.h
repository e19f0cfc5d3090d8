#pragma once
// The lot window's rows: which of its two grids shows a grave-table row,
// the grave order of each grid, and the compass over the lot picture.
#include <cstdint>
#include <string>
#include <vector>

#include "core/tablegrid.h"

namespace lots {

// The two grids of the lot window: owners, contacts and reservations, and burials.
enum class LotGrid { Owner, Burial };

// The grid a record of this typ belongs in: burials (typ "B", blanks
// around it allowed, case kept) in the burial grid, everything else in the
// owner grid. Loading, finding and editing all route by this one rule.
LotGrid GridForTyp(const std::string& typ);

// Two grave cells (trimmed, any case) in grave order: numbers above 0 by
// value, texts by character codes, the texts that sort before "1" (the
// empty grave) ahead of the numbers and the others after them. An
// ordering whatever the cells hold. -1, 0 or 1.
int32_t CompareLotGraves(const std::string& a, const std::string& b);

// Sorts grave-table rows (record numbers of the grid) by their grave cells,
// ties by record number, so that every input order gives one order.
void SortLotRows(std::vector<int32_t>& rows, const core::TableGrid& grid, int32_t graveCol);

// Makes a lot grid (empty of records) from the grave table: its columns and
// header rows with one empty row, the owner grid showing the address columns
// and not the burial ones, the burial grid the other way round, the lot
// column hidden. fontSize: the points the grid's widths derive from.
void PrepareLotGrid(const core::TableGrid& grv, int32_t lotCol, LotGrid which, double fontSize,
                    core::TableGrid& grid);

// A row that failed its record check while a lot was loaded: the grid it
// shows in, its grave-table record number (0: none failed) and the message.
struct LotRowError {
  LotGrid grid = LotGrid::Owner;
  int32_t record = 0;
  std::string text;
};

// Copies the rows of lot `lot` (a structure row) from the grave table into
// the lot window's two grids, routed by GridForTyp and sorted by grave, each
// inserted before the grid's last (empty) row. With checkRows every row is
// checked against the others and the last failing one is returned. The
// lot's burial list is walked at most as many steps as it has nodes.
LotRowError FillLotGrids(const core::TableGrid& grv, int32_t lot, core::TableGrid& owner,
                         core::TableGrid& burial, bool checkRows);

// The compass text over the lot picture for the current block and section:
// the first of them with a rotation item decides: "E" when it turns 90
// degrees, "N" when it does not turn, "NE" for any other turn; "N" without
// an item. The angle is read as the drawing reads it (core::GetRotation),
// so the map and the compass agree.
std::string CompassText(int32_t blockRow, int32_t sectionRow);

}  // namespace lots
