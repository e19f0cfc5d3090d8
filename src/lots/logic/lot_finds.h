#pragma once
// The lot window's finds without its widgets: one find step (the grave
// table lot by lot through the find engine, or the lot comment search) and
// the selection of a comment match in the comment box.
//
// The comment search walks the lot comment table from row 7 with
// StoredFind's Row and SearchPos (the 1-based position of the last match
// in the row's decoded text); kPastEverything in either means past the end
// (of the table, of the comment).
#include <cstdint>
#include <string>

#include "core/find_state.h"
#include "lots/logic/lot_rows.h"

namespace lots {

// Whether comment row req.Row holds CommentSearchText (any case: both are
// compared as code page 1252 bytes upper-cased) after position SearchPos.
// SearchPos becomes the 1-based position of the match (0 when none) and
// LotIndex the lot the row's Lot cell names. A row that is not live, or
// whose Lot cell is empty or names no lot, is no hit.
bool MatchCommentRow(core::FindRequest& req);

// The next comment match of a ready request, row by row (only the row the
// request starts at while CommentSearchAllLots is 0). NextLot above 0
// passes over the rest of the current row first. No match: "No more matches
// found." (or "No more matches found in this lot."), the request ended.
bool FindNextComment(core::FindRequest& req);

// What one find step of the lot window found.
struct LotFindHit {
  enum Kind { None, Record, Comment } kind = None;
  int32_t record = 0;             // Record: the grave-table row found
  LotGrid grid = LotGrid::Owner;  // Record: the lot grid that shows it
  int32_t col = 0;                // Record: the column of the match
};

// One find step of the request (always StoredFind in the window) with
// NextLot nextLot: nothing while FindResult is "Cancel"; a comment search
// of the lot comment table, or anything else through the find engine
// (which refuses what is not a pattern or error search of the grave table).
// A hit's lot becomes current. RcdErrText is cleared first.
LotFindHit LotFindStep(core::FindRequest& req, int32_t nextLot);

// Turns the request the comment search dialog left into a comment search:
// of every lot, or of the current lot's comment row alone. A current lot
// without a comment row: "No matches fofdrund in this lot.", the request
// ended, false.
bool PrepareCommentSearch(core::FindRequest& req, int32_t currentLot);

// A match in stored comment text (CR LF line ends) at 1-based position
// searchPos, length characters long, as a selection in the comment box
// (LF line ends), clamped to the text.
struct BoxSelection {
  int32_t start = 0;
  int32_t length = 0;
};
BoxSelection CommentMatchSelection(const std::string& stored, int32_t searchPos, int32_t length);

// The same for the match the request found: the decoded comment of its row.
BoxSelection CommentMatchSelection(const core::FindRequest& req);

}  // namespace lots
