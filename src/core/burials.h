#pragma once
// Burial lists: per LOT record a chained list of its grave-table rows in
// ascending row order, headed by the lot's StrucRcd::FirstBurial, with the
// nodes in BurialNodes (node 0 means none; freed nodes are reused first).
// Readers walk from FirstBurial along NextNode until it is 0.
#include <cstdint>
#include <string>
#include <vector>

#include "core/tablegrid.h"

namespace core {

// Rebuilds every list from the live rows ("D") of a grave table grid.
void BuildBurialLists(const TableGrid& grid);
// The same, and rowLots gets for every row of the grid the lot its cell
// named as looked up for the lists (0: none), and -1 for a row not looked
// up (not live): a caller about to look up the same rows again (the search
// set of the whole table) takes them from there.
void BuildBurialLists(const TableGrid& grid, std::vector<int32_t>& rowLots);

// Puts the row into the list of the lot its "lot" cell names, in row order,
// and returns the lot's struc row; 0 (nothing linked) when the cell is blank
// or names no LOT. A row already in that list stays there once.
int32_t LinkBurial(const TableGrid& grid, int32_t row);

// Takes the row out of the list of the lot its "lot" cell names and frees
// its node; nothing when it is in no list. Call it before the cell changes.
void UnlinkBurial(const TableGrid& grid, int32_t row);

// The first row (from row 7, live or freed) whose "burial id" cell equals
// the text exactly; 0 when none. Answers from an index while the grid is
// unchanged since the index was made (TableGrid::Stamp), else by a scan; a
// second lookup with no change in between remakes the index.
int32_t FindBurialId(const TableGrid& grid, const std::string& id);
// The first row (from row 7) whose "burial id" cell, trimmed, equals the
// trimmed id without regard to case; 0 when none. Picture sets are found by
// name without regard to case, so "ab12" and "AB12" would share one.
int32_t FindBurialIdNoCase(const TableGrid& grid, const std::string& id);
// Makes FindBurialId's index over the grid now, for a caller about to look
// up many ids (FindBurialId otherwise makes it at its second lookup).
void IndexBurialIds(const TableGrid& grid);
// Drops the index, for a grid about to be destroyed or replaced; edits need
// not call it (the stamp tells the index it is stale).
void InvalidateBurialIdIndex();

// The struc row of the LOT a grave-table row names in its "lot" cell; 0 when
// the cell is blank or names no lot.
int32_t BurialLot(const TableGrid& grid, int32_t row);

}  // namespace core
