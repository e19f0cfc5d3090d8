/*
 * Converts lot comments between the table's stored form and the comment box, and reads and writes
 * a lot's comment row. Stored text keeps CR LF and goes through core's table-text encoding; the
 * box shows LF alone. CommentForBox, CommentForTable and CommentBoxPosition must agree on dropping
 * exactly the CR of each CR LF pair.
 */
#include "lots/logic/lot_comments.h"

#include <algorithm>
#include <cstdint>

#include "core/database.h"
#include "core/loaders.h"
#include "core/recordedits.h"
#include "core/tablefiles.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"

namespace lots {

std::string CommentForBox(const std::string& stored) {
  std::string out;
  out.reserve(stored.size());
  // A CR not followed by LF is kept: "a\r\nb" becomes "a\nb", but "a\rb" stays as it is.
  for (size_t i = 0; i < stored.size(); ++i)
    if (!(stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n'))
      out += stored[i];
  return out;
}

std::string CommentForTable(const std::string& box) {
  std::string out;
  out.reserve(box.size() + box.size() / 16);
  for (size_t i = 0; i < box.size(); ++i) {
    // An LF already after a CR gets no second CR, so "a\r\nb\nc" becomes "a\r\nb\r\nc".
    if (box[i] == '\n' && (i == 0 || box[i - 1] != '\r')) out += '\r';
    out += box[i];
  }
  return out;
}

int32_t CommentBoxPosition(const std::string& stored, int32_t storedPos) {
  // A negative position counts as 0 and one past the text as its end. For "ab\r\ncd", stored
  // position 4 (the c) becomes box position 3.
  const size_t end = std::min(stored.size(), static_cast<size_t>(std::max(storedPos, 0)));
  int32_t pos = 0;
  for (size_t i = 0; i < end; ++i)
    if (!(stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n')) ++pos;
  return pos;
}

std::string TextTypedOverPlaceholder(const std::string& boxText) {
  const std::string placeholder = kNoComments;
  const size_t most = std::min(placeholder.size(), boxText.size());
  size_t before = 0;
  while (before < most && boxText[before] == placeholder[before]) ++before;
  size_t after = 0;
  while (before + after < most &&
         boxText[boxText.size() - 1 - after] == placeholder[placeholder.size() - 1 - after])
    ++after;
  return boxText.substr(before, boxText.size() - before - after);
}

std::string CommentWithoutQuotes(const std::string& text) {
  std::string out = text;
  std::replace(out.begin(), out.end(), '"', kQuoteStandIn);
  return out;
}

std::string LotCommentText(const std::string& lotId) {
  const core::TablesState& tables = core::Tables();
  const core::TableGrid* g = tables.LotcomGrid;
  const int32_t col = tables.LotcomCols.Comment;
  // With no grid the row is 0, so the bounds test returns before g is read.
  const int32_t row = g ? core::FindLotComment(lotId) : 0;
  if (row <= 0 || row >= g->Rows() || col <= 0 || col >= g->Cols()) return kNoComments;
  return CommentForBox(core::DecodeTableText(g->Text(row, col)));
}

void StoreLotComment(const std::string& lotId, const std::string& boxText) {
  core::TablesState& tables = core::Tables();
  core::TableGrid* g = tables.LotcomGrid;
  const core::LotcomColumns& cols = tables.LotcomCols;
  // A missing table, one without record rows, or a Comment column outside the grid leaves
  // everything unchanged.
  if (!g || g->Rows() < core::kFirstRecordRow || cols.Comment <= 0 || cols.Comment >= g->Cols())
    return;
  const std::string encoded = core::EncodeTableText(CommentForTable(boxText));
  int32_t row = core::FindLotComment(lotId);
  const bool found = row > 0 && row < g->Rows();
  if (!found) {
    if (boxText.empty()) return;  // an empty box is no comment to add
    // A lot without a row gets a new "D" row taken as the grid's last, with its Lot cell set when
    // that column exists.
    core::InsertRow(*g, g->Rows() - 1, "D");
    row = g->Rows() - 1;
    if (cols.Lot > 0 && cols.Lot < g->Cols()) g->SetText(row, cols.Lot, lotId);
  }
  const uint64_t before = g->Stamp();
  g->SetText(row, cols.Comment, encoded);
  core::MarkTableChanged(*g);
  // The comment of a row already there and the changed mark leave every lot
  // id where the lot comment index has it: without this, every keystroke
  // (whose update stamp looks the lot up again) indexed the table anew.
  if (found && cols.Comment != cols.Lot) core::KeepLotCommentIndex(before);
  core::CountCommentUpdate();
  core::StampLotUpdate(lotId);
}

}  // namespace lots
