#pragma once
// The find in progress and the finders' hand-over values (core/findengine).
// The core and the map rendering change them too: a copy into the select
// table counts its rows, a database load and the name index end the find.
#include <cstdint>
#include <string>

#include "core/tablegrid.h"

namespace core {

// The states of a request.
inline constexpr int32_t kFindReady = 6;
inline constexpr int32_t kFindFinished = 9;
// Modes of a request.
inline constexpr int32_t kFindPatterns = 0;
inline constexpr int32_t kFindErrorsNotStarted = 1;
inline constexpr int32_t kFindErrors = 2;
// A position past every row and every column: "the rest of this lot" as a
// row, "this row is examined" as a column, "the rest of this comment" as a
// character position.
inline constexpr int32_t kPastEverything = INT32_MAX;

// A find in progress, copied whole from WorkFind into StoredFind.
struct FindRequest {
  TableGrid* Grid = nullptr;  // GrvGrid in the lot context, ReportGrid otherwise, LotcomGrid for comments
  int32_t LotIndex = 0;       // struc row of the lot walked; of a comment search, the lot whose comment matched
  int32_t MemberLink = 0;     // node of the walked lot's burial list; 0 none
  int32_t Row = 0;            // grid row of the last hit
  int32_t Col = 0;            // grid column of the last hit; kPastEverything: row examined by the error search
  int32_t NeedMatches = 1;    // searched columns of a row that must match
  int32_t State = kFindFinished;
  int32_t Mode = kFindPatterns;
  int32_t CommentSearch = 0;  // 1: a lot comment search
  int32_t SearchPos = 0;      // comment search: position of the last hit; kPastEverything skips the comment
  int32_t RowsFound = 0;      // rows a selection left shown, or the data rows of a refilled select table
  int32_t SelectionMade = 0;  // above 0 after a selection
  int32_t MatchOp = 0;        // 0-8, see MatchOpHolds
  int32_t NextLot = 0;        // above 0: pass over the rest of the current lot first
};

struct FindState {
  FindRequest StoredFind;   // what every find-next runs
  FindRequest WorkFind;     // what a find dialog builds
  std::string FindContext;  // "Frm1": the select table; "Lot": the grave table lot by lot
  std::string FindResult;   // "Find" after a dialog's find button, "Cancel" otherwise
  std::string LastFindText, CommentSearchText;
  int32_t CommentSearchAllLots = 0;

  void reset() { *this = FindState(); }
};

FindState& Finds();

}  // namespace core
