#pragma once
// The table grids of the open database and their column maps
// (core/tablegrid, tablefiles, loaders).
#include <deque>
#include <string>
#include <vector>

#include "core/colmaps.h"
#include "core/tablegrid.h"

namespace core {

struct TablesState {
  // The pool of table grids (flxGrid): member 0 never holds a table; members
  // are added when needed and never removed, so a TableGrid* stays valid for
  // the whole run (reset() aside).
  std::deque<TableGrid> flxGrid = std::deque<TableGrid>(1);
  TableGrid* FreeTableGrid = nullptr;   // a member known to be free
  // The table grids of the open database, set by their loaders.
  TableGrid* GrvGrid = nullptr;
  TableGrid* OwnersGrid = nullptr;
  TableGrid* LotcomGrid = nullptr;
  TableGrid* LogGrid = nullptr;
  TableGrid* MapGrid = nullptr;
  TableGrid* StrucGrid = nullptr;       // set by the structure model's loader
  TableGrid* ConfigGrid = nullptr;
  GrvColumns GrvCols;
  OwnersColumns OwnersCols;
  LotcomColumns LotcomCols;
  LogColumns LogCols;
  MapColumns MapCols;
  ConfigColumns ConfigCols;
  ColumnGroup HiddenCols{};             // group "A": always hidden in the select table
  ColumnGroup BurialCols{};             // group "B"
  ColumnGroup AddressCols{};            // group "O"
  // The finders' pattern per grave column; every grave table load empties it.
  std::vector<std::string> FindPatterns;

  void reset() { *this = TablesState(); }
};

TablesState& Tables();

}  // namespace core
