/*
 * One find step of the lot window and the comment search behind it. LotFindStep sends a request
 * either to the comment search or to core's find engine over the grave table, then makes the hit's
 * lot current. For a grave-table hit it also reports which grid and record show it. The comment
 * search keeps its place in the request's Row and SearchPos between steps, so each call resumes
 * just after the last match; PrepareCommentSearch sets the request up first. CommentMatchSelection
 * maps a stored-text match to a box selection.
 */
#include "lots/logic/lot_finds.h"

#include <algorithm>

#include "core/findengine.h"
#include "core/loaders.h"
#include "core/numbers.h"
#include "core/recordedits.h"
#include "core/recordchecks_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablefiles.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "lots/logic/lot_comments.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace lots {

namespace {

bool IsCommentSearch(const core::FindRequest& req) {
  return req.CommentSearch == 1 && req.Grid && req.Grid == core::Tables().LotcomGrid;
}

// The decoded comment of a row of the lot comment table into out (its room
// kept for the next row); "" outside it.
void StoredCommentInto(const core::TableGrid& g, int32_t row, std::string& out) {
  // Outside the table or column the buffer is cleared, so the text of the row searched before is
  // never matched again.
  const int32_t col = core::Tables().LotcomCols.Comment;
  if (row < core::kFirstRecordRow || row >= g.Rows() || col <= 0 || col >= g.Cols())
    out.clear();
  else
    core::DecodeTableTextInto(g.Text(row, col), out);
}

std::string StoredComment(const core::TableGrid& g, int32_t row) {
  std::string out;
  StoredCommentInto(g, row, out);
  return out;
}

}  // namespace

bool MatchCommentRow(core::FindRequest& req) {
  const core::TablesState& tables = core::Tables();
  const core::TableGrid* g = req.Grid;
  if (!g || req.Row < core::kFirstRecordRow || req.Row >= g->Rows()) return false;
  // Only rows of kind "D" are searched.
  if (core::GetRowKind(*g, req.Row) != "D") return false;
  const std::string needle = platform::UpperCase(core::Finds().CommentSearchText);
  // Decoded and upper-cased in a buffer kept between rows: a search over all
  // lots runs this for every comment of the table.
  thread_local std::string text;
  StoredCommentInto(*g, req.Row, text);
  platform::UpperCaseInPlace(text);
  // Past the end of the comment (the rest of it passed over): no match.
  const size_t from = static_cast<size_t>(std::max(req.SearchPos, 0));
  // The 1-based SearchPos is used as a 0-based start, so the search resumes one character past the
  // last match's start. For "aa" in "aaa" the first match gives SearchPos 1 and the next begins at
  // index 1, finding the overlapping match. An empty search text never matches.
  const size_t at = needle.empty() || from >= text.size() ? std::string::npos : text.find(needle, from);
  if (at == std::string::npos) {
    // The next row is searched from its start.
    req.SearchPos = 0;
    return false;
  }
  req.SearchPos = static_cast<int32_t>(at) + 1;
  // An empty Lot cell would find the first lot: a row naming no lot is no hit.
  const int32_t lotCol = tables.LotcomCols.Lot;
  const std::string lotId = lotCol > 0 && lotCol < g->Cols() ? platform::Trim(g->Text(req.Row, lotCol)) : "";
  const int32_t lot = lotId.empty() ? 0 : core::FindStrucRcd(lotId, "lot");
  if (lot <= 0) return false;
  req.LotIndex = lot;
  return true;
}

bool FindNextComment(core::FindRequest& req) {
  std::string message = "No more matches found.";
  if (req.State == core::kFindReady && req.Grid) {
    const int32_t rows = req.Grid->Rows();
    const bool allLots = core::Finds().CommentSearchAllLots != 0;
    req.Row = std::max(req.Row, core::kFirstRecordRow);
    // kPastEverything makes the current row yield nothing, so the walk moves on to the next row.
    if (req.NextLot > 0) req.SearchPos = core::kPastEverything;
    while (req.Row < rows) {
      if (MatchCommentRow(req)) return true;
      req.SearchPos = 0;
      ++req.Row;
      // For one lot the walk ends after its row, with the message naming the lot.
      if (!allLots) {
        message = "No more matches found in this lot.";
        req.Row = rows;
      }
    }
  }
  // Also reached when the request is not ready or has no grid.
  platform::MsgBox(message);
  core::EndFind(req);
  return false;
}

LotFindHit LotFindStep(core::FindRequest& req, int32_t nextLot) {
  LotFindHit hit;
  // A cancelled find returns None without touching the request.
  if (core::Finds().FindResult == "Cancel") return hit;
  req.NextLot = nextLot;
  core::RecordChecks().RcdErrText.clear();
  if (IsCommentSearch(req)) {
    if (FindNextComment(req)) {
      core::SetCurrentRcd(req.LotIndex);
      hit.kind = LotFindHit::Comment;
    }
    return hit;
  }
  if (!core::FindNextInLots(req)) return hit;
  core::SetCurrentRcd(req.LotIndex);
  const core::TableGrid& grv = *core::Tables().GrvGrid;  // the engine walked it
  const int32_t typ = core::Tables().GrvCols.Typ;
  hit.kind = LotFindHit::Record;
  hit.col = req.Col;
  if (req.Row >= core::kFirstRecordRow && req.Row < grv.Rows()) {
    // A type column outside the grid passes an empty cell to GridForTyp.
    hit.grid = GridForTyp(typ > 0 && typ < grv.Cols() ? grv.Text(req.Row, typ) : core::CellText());
    const double record = grv.Cols() > 1 ? core::Val(platform::Trim(grv.Text(req.Row, 1))) : 0;
    // Column 1 holds the record number; a value outside 1 to kMaxRecordRow gives 0.
    hit.record = record >= 1 && record <= core::kMaxRecordRow ? static_cast<int32_t>(record) : 0;
  }
  return hit;
}

bool PrepareCommentSearch(core::FindRequest& req, int32_t currentLot) {
  req.Grid = core::Tables().LotcomGrid;
  // For the current lot only, the walk starts at that lot's comment row; for all lots Row is left
  // as the dialog set it.
  if (core::Finds().CommentSearchAllLots == 0) {
    const auto& ids = core::StructureModel().StrucIds;
    const std::string lotId =
        currentLot > 0 && static_cast<size_t>(currentLot) < ids.size() ? ids[currentLot] : std::string();
    req.Row = req.Grid && !lotId.empty() ? core::FindLotComment(lotId) : 0;
    if (req.Row <= 0) {
      platform::MsgBox("No matches fofdrund in this lot.");
      core::EndFind(req);
      return false;
    }
  }
  req.CommentSearch = 1;
  return true;
}

BoxSelection CommentMatchSelection(const std::string& stored, int32_t searchPos, int32_t length) {
  const int64_t size = static_cast<int64_t>(stored.size());
  // For "ab\r\ncd" with searchPos 5 and length 2, stored 4 to 6 becomes box start 3, length 2. A
  // match spanning a CR LF loses the CR from its length.
  const int64_t start = std::clamp<int64_t>(int64_t(searchPos) - 1, 0, size);
  const int64_t end = std::clamp<int64_t>(start + std::max(length, 0), start, size);
  BoxSelection s;
  s.start = CommentBoxPosition(stored, static_cast<int32_t>(start));
  s.length = CommentBoxPosition(stored, static_cast<int32_t>(end)) - s.start;
  return s;
}

BoxSelection CommentMatchSelection(const core::FindRequest& req) {
  // A request without a grid gives an empty text and so a selection of 0 and 0.
  const std::string stored = req.Grid ? StoredComment(*req.Grid, req.Row) : std::string();
  return CommentMatchSelection(stored, req.SearchPos,
                               static_cast<int32_t>(core::Finds().CommentSearchText.size()));
}

}  // namespace lots
