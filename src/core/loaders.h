#pragma once
// The loaders of the database's tables. Each reads its table with LoadTable
// into its grid in Tables() and looks its columns up by header name into
// its column map; a missing required column ends the program through
// FindColumn. Tables of older layouts are brought up to date in memory and
// marked changed, so the next save writes the new layout.
//
// Load order (the grave table relies on the options and the owners):
// LoadConfiguration, LoadOwnersTable, the structure, LoadMapTable,
// LoadGrvTable, LoadLotcomTable, LoadLogTable.
#include <cstdint>
#include <string>

namespace core {

void LoadOwnersTable();
void LoadMapTable();
void LoadGrvTable();
void LoadLotcomTable();
void LoadLogTable();

// Rebuilds HiddenCols from GrvCols and the seven Show...Col options.
void SetHiddenCols();

// The first shown row of OwnersGrid whose Ownid (trimmed, any case) equals
// the id; 0 when none or when the id is blank.
int32_t FindOwnerRow(const std::string& ownerId);
// The first shown row of LotcomGrid whose Lot (trimmed, any case) equals
// the lot id; 0 when none. An empty id finds the first row with an empty Lot.
int32_t FindLotComment(const std::string& lotId);
// Tells FindLotComment that LotcomGrid changed since the stamp only in
// cells other than the lot ids, with no row added, moved or hidden (an
// update stamp written into a lot's row): its index stays good.
void KeepLotCommentIndex(uint64_t stampBefore);

}  // namespace core
