#pragma once
// The find engine behind every find command: a row-by-row search of one
// grid (the select table), a lot-by-lot search of the grave table (the lot
// and pan windows), and the error search that walks the lots the same way
// and stops at every grave-table row the record checks find wrong.
//
// A request (FindRequest, core/find_state.h) is built by a find dialog in
// WorkFind and copied whole into StoredFind by its find button; the
// find-next commands run StoredFind until it reports "No more records
// found." and is finished. Patterns per column are Tables().FindPatterns
// (the pattern language is MatchFindValue's, core/findmatch.h).
#include <cstdint>
#include <string>

#include "core/find_state.h"
#include "core/tablegrid.h"

namespace core {

// Fills a request for the window FindContext names: "Lot" walks the grave
// table from the first LOT of the structure, anything else searches the
// select table (keeping Mode and SelectionMade). Both start at the top,
// ready, one match per row, operator 0. RowsFound is kept.
void InitFindRequest(FindRequest& req);
// Finishes the request: every find-next then only says nothing more was found.
void EndFind(FindRequest& req);

// Whether the operator (0-8; others act as 0) holds for a MatchFindValue
// answer. Asked at every searched cell of a search.
inline bool MatchOpHolds(int32_t op, int32_t result) {
  switch (op) {
    case 2: return result != 0;
    case 5: return result < 0;
    case 6: return result <= 0;
    case 7: return result > 0;
    case 8: return result >= 0;
    default: return result == 0;  // 0, 1, 3, 4 and anything else
  }
}

// Whether the request's current Row is a hit, from the column after Col: a
// live, shown row whose columns satisfy the patterns (or, in an error
// search, a row not examined before whose record check fails with anything
// but "*Bad Lot No").
bool MatchFindRow(FindRequest& req);
// The column walk of MatchFindRow: the shown columns with a pattern, from
// the column after Col, until NeedMatches of them satisfy the operator; Col
// is then the last of them. A "/H/" pattern on the grave table compares the
// grave height of the row's lot with the rest of the pattern.
bool MatchRowPatterns(FindRequest& req);

// While a FindScanScope is open the searched columns of a grid are prepared
// at the first row asked about and taken as they are for every later row:
// for a loop over all rows of a grid (a selection from the whole table)
// that changes no pattern, header cell, column width or table name on the
// way. Row heights may change. Scopes nest.
class FindScanScope {
 public:
  FindScanScope();
  ~FindScanScope();
  FindScanScope(const FindScanScope&) = delete;
  FindScanScope& operator=(const FindScanScope&) = delete;
};

// The next hit in the request's grid, row by row from Row; false (after
// "No more records found." and EndFind) when there is none or the request
// is finished.
bool FindNextRow(FindRequest& req);

// The position in the current lot's burial list: the node of Row, else the
// first node after it (Row and Col then name its row); 0 past the list.
int32_t FindLotNode(FindRequest& req);
// The node after MemberLink, going on to the next lots of the structure
// (records of other types are passed over); 0 when the cemetery is exhausted.
int32_t NextLotNode(FindRequest& req);
// The next hit in the grave table, lot by lot; runs the lot id repair first
// in an error search not yet started. Only a pattern or error search of the
// grave table runs; otherwise, and at the end, "No more records found.", all
// six record checks on again, EndFind, false.
bool FindNextInLots(FindRequest& req);

// The first structure row (from row 7) of the record type (any case); 0 when none.
int32_t FindFirstOfType(const std::string& type);

// Asks, row by row, for a valid lot and grave id for every grave-table row
// whose lot id names no lot (only while the bad-lot-id check is on). A
// reply "GETOUT" ends the repair, an empty one passes over the row. A
// repaired row gets the lot id as the structure spells it and the grave id
// typed, is linked into the lot's burial list, stamps the lot's update time
// and writes a change-log line; the select table is refreshed at the end.
void RepairBadLotIds();

// The lot window's message for a row in error: the problem, and while an
// error search is under way (StoredFind Mode 2) how to go on with F3 and F4.
std::string RowErrorMessage(const std::string& errorText);

// FindPatterns with room for every column of the grid, each "" (not searched).
void ClearFindPatterns(const TableGrid& grid);

}  // namespace core
