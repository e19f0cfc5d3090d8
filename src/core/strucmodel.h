#pragma once
// The structure model: the compiled map (table struc, one row per record)
// held as arrays by row in StructureModel() (StrucRcds, StrucIds, StrucTypes,
// StrucAttrs), the lookups of a record by type and id, the first lot under a
// record, and the current location every window shares.
//
// Links between records are rows, 0 for none. They come from a file, so the
// build turns a link outside the table into 0 and every walk here stops after
// at most as many steps as the table has rows: a damaged table can give a
// wrong answer but never hang or crash.
#include <cstdint>
#include <string>

namespace core {

// Loads table struc into StrucGrid, finds its thirteen columns (a missing one
// ends the program) and marks the grid saved.
void OpenStrucTable();

// Rebuilds the arrays from StrucGrid (every FirstBurial and SearchBits 0),
// SectionCount, IdxRcd, CurCem (the last CEM), LotNumberLength (the last
// CEM's mask) and the id index. Rows that the member chains reach more than
// once (a chain damaged into a loop, or two owners' chains joined) are named
// in one message "!!! MAP STRUCTURE DAMAGED !!!"; the map still opens.
void BuildStrucArrays();

// What BuildStrucArrays gives after a change that wrote only the number
// cells (sizes and places) and the attributes of StrucGrid since it last
// ran, as the map compile's last step does: those are read again, ids,
// types and links are kept. A table whose row count changed is read whole.
void RereadStrucNumbers();
// RereadStrucNumbers for a writer whose arrays already hold, for every row,
// the sizes and places its number cells read as: the attributes and what
// follows from them are read again, the numbers kept.
void RereadStrucAttrs();
// Both: numbers true reads the number cells as well.
void RereadStruc(bool numbers);

// An LTY's grave id list as held in the arrays: "/" and each id in three
// characters ("-" filled, longer ids cut) followed by "/"; a "-" typed
// inside an id is dropped first. Only the items between the first and the
// last "/" count. The build and SetStrucRcd rewrite every LTY's attribute so.
std::string RewriteGraveList(const std::string& attr);

// Writes one record into StrucGrid and the arrays at once, every value but
// the rows as the cell's text. Row 0 appends a live row (the grid and the
// arrays grow by one) with its Rcdno, Membertype and mbrid (trimmed, upper
// case), OwnNo and the owner's type and id, and links it to the owner: it
// becomes the owner's first member, the former first member its next
// sibling; an MRK under an owner with members goes after the last of them.
// A new row is reached by no chain before, so no chain can loop or join
// through it. A row above 0 is updated in place (type and id kept). Then
// attr, coordinates and sizes go into the cells as given and into the
// arrays as a build reads them ("" is 0, an LTY's grave list rewritten),
// the grid is marked changed and the id index made again, so FindStrucRcd
// finds the record. Returns the row; 0, changing nothing, when the owner
// (for a new row) or the row is no record row, or the arrays were not built
// from the grid as it is.
int32_t SetStrucRcd(int32_t owner, int32_t row, const std::string& type, const std::string& id,
                    const std::string& attr, const std::string& xcoord, const std::string& ycoord,
                    const std::string& xsize, const std::string& ysize);

// The first row, in row order, of the type (any case, trimmed) whose id
// matches: equal, or, for an id that does not start with a digit 1-9 and has
// no "0" as its second character, equal to the id with "0" put after its
// first character (A5 finds A05, B finds B0). An empty id matches the first
// record of the type. 0 when none.
int32_t FindStrucRcd(const std::string& id, const std::string& type);
// The key a type or id is looked up by (trimmed, upper case); made in
// scratch only when it differs from the text, since most come that way.
const std::string& LookupKey(const std::string& s, std::string& scratch);

// Ids of at most six records of the type whose id contains the text, in row
// order, joined by ","; "" when none.
std::string FindStrucIds(const std::string& text, const std::string& type);

// The first LOT below a record, depth first: the first LOT member, or the
// first lot of the first SEC or BLK member that holds one (a container
// without a lot passes on to its later siblings). 0 when none, or when the
// links loop before one is found.
int32_t TryFindFirstLot(int32_t row);

// TryFindFirstLot, and when there is none the message "!!! NO FIRST LOT
// FOUND - CHECK CONFIG !!!" and the program ends.
int32_t FindFirstLot(int32_t row);

// Makes the lot current: CurLot and its owners up four steps, PaneRcds and
// the lot level. A row of 0 or less, or past the table, changes nothing.
void SetCurrentRcd(int32_t row);

// The owner of a record; 0 for row 0 and rows outside the arrays.
int32_t StrucOwner(int32_t row);

// Marks the arrays changed, so caches made from them are made again;
// BuildStrucArrays does it itself, code that changes the arrays in place
// (records moved, a turn written) calls it.
void StructureChanged();

// Remakes the id index from StrucTypes and StrucIds, for code that changes
// those arrays in place (BuildStrucArrays makes it itself).
void IndexStrucIds();

}  // namespace core
