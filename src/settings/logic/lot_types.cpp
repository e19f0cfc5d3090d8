/*
 * Reads and changes the lot types of the compiled map held in StructureModel(), whose StrucRcds,
 * StrucTypes and StrucIds vectors run parallel by row. A LOT record's FirstMbr is its LTY record,
 * and an LTY record's FirstMbr is the GRV record that holds its grave size. ListLotTypes lists the
 * types and the lots of one type, storing that lot count in LotTypeHandOver(). StoreLotType later
 * reads that count, so the type has to be listed before it is stored. CheckLotTypeFields checks
 * the dialog's boxes into a LotTypeCheck, which LotTypeMapText and StoreLotType consume. The
 * thumbnail and grave-id box functions only compute layout.
 */
#include "settings/logic/lot_types.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/graveranges.h"
#include "core/numbers.h"
#include "core/recordchecks_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "settings/logic/lot_types_state.h"

namespace settings {
namespace {

using core::StructureModel;

std::string Key(const std::string& s) { return platform::UpperCase(platform::Trim(s)); }

// Only StrucRcds bounds the row here, so TypeOf and IdOf also check their own vectors.
bool IsRecordRow(int32_t row) {
  return row >= core::kFirstRecordRow && static_cast<size_t>(row) < StructureModel().StrucRcds.size();
}

// An out-of-range row gives a reference to a static empty string, so callers can compare the
// result without their own bounds check.
const std::string& TypeOf(int32_t row) {
  static const std::string none;
  return IsRecordRow(row) && static_cast<size_t>(row) < StructureModel().StrucTypes.size()
             ? StructureModel().StrucTypes[size_t(row)]
             : none;
}

const std::string& IdOf(int32_t row) {
  static const std::string none;
  return IsRecordRow(row) && static_cast<size_t>(row) < StructureModel().StrucIds.size()
             ? StructureModel().StrucIds[size_t(row)]
             : none;
}

// The characters that would break "LTY." + name and "LOT." + id + "/" +
// type in the map text, or a table file's cell.
bool BreaksMapText(unsigned char c) {
  return c <= 32 || c == 127 || std::string("./;,_-=").find(char(c)) != std::string::npos;
}

// A grave id may hold none of the separators of a grave list or a range.
bool BreaksGraveId(unsigned char c) {
  // This is the same set as BreaksMapText except for "=", which only the map text refuses.
  return c <= 32 || c == 127 || std::string("/-,_.;").find(char(c)) != std::string::npos;
}

bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The ids of a grave list "/1--/2--/" (or "/1/2/"), each without dashes.
std::vector<std::string> SplitIds(const std::string& list) {
  std::vector<std::string> ids;
  std::string t;
  for (char c : list)
    if (c != '-') t += c;
  size_t start = t.find('/');
  if (start == std::string::npos) return ids;
  for (;;) {
    const size_t next = t.find('/', start + 1);
    if (next == std::string::npos) break;
    ids.push_back(t.substr(start + 1, next - start - 1));
    start = next;
  }
  return ids;
}

std::set<std::string> GraveKeys(const std::string& list) {
  // Blank ids are skipped, and the set drops ids whose keys repeat.
  std::set<std::string> keys;
  for (const std::string& id : SplitIds(list))
    if (!platform::Trim(id).empty()) keys.insert(core::GraveKey(id));
  return keys;
}

// Whether a grave-table row's range names a grave of the keys.
bool StandsIn(const std::string& range, int32_t lot, const std::set<std::string>& keys) {
  if (keys.empty()) return false;
  const std::string text = Key(range);
  // An empty range, or one starting with "ALL" once trimmed and upper-cased, stands in every
  // grave, as long as there is any key.
  if (text.empty() || text.rfind("ALL", 0) == 0) return true;
  // The expansion overwrites RecordChecks().GraveList, which is shared. CountRowsLeftOut puts it
  // back after its calls.
  core::ExpandGraveRange(range, lot);
  const std::string& list = core::RecordChecks().GraveList;
  if (list.empty() || list[0] != '/') return false;  // a bad range stands in no grave
  // "/1 /2 /": each grave "/" and two characters.
  for (size_t p = 0; p + 3 < list.size(); p += 3)
    if (keys.count(list.substr(p, 3))) return true;
  return false;
}

std::string CountName(bool columns) { return columns ? "Columns" : "Rows"; }

}  // namespace

// No CRLF follows the last line, and no lines give "".
std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
  return out;
}

// The size is the type's grave columns and rows (its XSize, YSize) times one grave's width and
// height (the GRV record's XSize, YSize). For example, 3 columns by 2 rows of 40 by 100 graves
// give 120 by 200. A row that is not an LTY, or a type whose GRV member is out of range, gives an
// empty LotSize.
LotSize LotTypeSize(int32_t lty) {
  if (TypeOf(lty) != "LTY") return {};
  const auto& rcds = StructureModel().StrucRcds;
  const core::StrucRcd& t = rcds[size_t(lty)];
  const int32_t grv = t.FirstMbr;
  if (!IsRecordRow(grv)) return {};
  return {t.XSize * rcds[size_t(grv)].XSize, t.YSize * rcds[size_t(grv)].YSize};
}

// Ids shorter than 5 are filled with leading dots: "12" becomes "...12". Because "." sorts before
// the digits, "...12" sorts before "..100", so shorter numeric ids come first in the sort below.
std::string PaddedLotId(const std::string& id) {
  return id.size() >= 5 ? id : std::string(5 - id.size(), '.') + id;
}

LotTypeLists ListLotTypes(const std::string& id) {
  LotTypeLists out;
  const auto& s = StructureModel();
  const std::string want = Key(id);
  // Rows are read only as far as all three vectors reach.
  const size_t n = std::min({s.StrucRcds.size(), s.StrucTypes.size(), s.StrucIds.size()});
  for (size_t r = core::kFirstRecordRow; r < n; ++r) {
    const std::string& type = s.StrucTypes[r];
    if (type == "LOT") {
      const int32_t lty = s.StrucRcds[r].FirstMbr;
      // An empty id lists no lots. The LTY's stored id is compared exactly with the trimmed,
      // upper-cased id.
      if (!want.empty() && IsRecordRow(lty) && size_t(lty) < n && s.StrucIds[size_t(lty)] == want)
        out.lots.push_back(PaddedLotId(s.StrucIds[r]));
    } else if (type == "LTY") {
      const LotSize size = LotTypeSize(int32_t(r));
      out.types.push_back({s.StrucIds[r], int32_t(r), size});
      out.MaxTypeWidth = std::max(out.MaxTypeWidth, size.width);
      out.MaxTypeHeight = std::max(out.MaxTypeHeight, size.height);
    }
  }
  std::stable_sort(out.types.begin(), out.types.end(),
                   [](const LotTypeEntry& a, const LotTypeEntry& b) { return a.id < b.id; });
  // Lots come in row order, which a compiled map gives in ascending ids.
  if (!std::is_sorted(out.lots.begin(), out.lots.end())) std::stable_sort(out.lots.begin(), out.lots.end());
  // The selected index refers to the types after sorting. When no type has the id, selected keeps
  // its default.
  for (size_t i = 0; i < out.types.size(); ++i)
    if (out.types[i].id == want) {
      out.selected = int32_t(i);
      break;
    }
  out.frameCaption = "Lot types:  " + std::to_string(out.types.size());
  out.usedOnCaption = "Lots that use type " + want + ":  " + std::to_string(out.lots.size());
  LotTypeHandOver().LtypeLotCount = int32_t(out.lots.size());
  return out;
}

// A selection on the first page shows from type 0. Otherwise the last kShownTypes types are shown,
// and that block holds every index below count.
int32_t FirstShownType(int32_t selected, int32_t count) {
  if (selected < kShownTypes) return 0;
  return std::max(0, count - kShownTypes);
}

double TemplateDrawingHeight(const LotTypeLists& lists, const ThumbTemplate& t) {
  // It is 0 when either maximum is zero, negative or NaN, and a zero height makes every thumbnail
  // caption-only.
  if (!(lists.MaxTypeWidth > 0) || !(lists.MaxTypeHeight > 0)) return 0;
  // The tallest type's height is scaled by the widest type's width to fit W0, then capped at H0.
  // For example, a maximum of 120 by 200 with W0 600 gives 1000, which is capped at an H0 of 800.
  return std::min(t.H0, double(lists.MaxTypeHeight) * t.W0 / double(lists.MaxTypeWidth));
}

std::vector<TypeThumb> LayOutTypeThumbs(const LotTypeLists& lists, const ThumbTemplate& t, int32_t firstShown) {
  std::vector<TypeThumb> out;
  const double templateHeight = TemplateDrawingHeight(lists, t);
  const int32_t count = int32_t(lists.types.size());
  // The grid: 4 x 4 cells of W0 x H0, or the fewest columns and rows that
  // hold the types shown, sharing the frame.
  const int32_t shown = std::clamp(count - std::max(firstShown, 0), 0, kShownTypes);
  int32_t columns = kTypeGridColumns;
  double cellW = t.W0, cellH = t.H0;
  // Without a frame size, the grid keeps kTypeGridColumns columns of W0 by H0 cells.
  if (t.frameWidth > 0 && t.frameHeight > 0 && shown > 0) {
    columns = 1;
    while (columns * columns < shown) ++columns;
    const int32_t rows = (shown + columns - 1) / columns;
    const double bottom = t.frameHeight - t.L0;
    // Each column gives up 100 to the gap beside it. Each row gives up its caption and 100
    // besides, and a cell is never smaller than W0 by H0.
    cellW = std::max(t.W0, (t.frameWidth - t.L0 - columns * 100.0) / columns);
    cellH = std::max(t.H0, (bottom - t.captionTop) / rows - t.captionHeight - 100.0);
  }
  for (int32_t k = 1; k <= kShownTypes && firstShown + k - 1 < count; ++k) {
    if (firstShown + k - 1 < 0) continue;
    TypeThumb th;
    th.type = firstShown + k - 1;
    const int32_t c = (k - 1) % columns, r = (k - 1) / columns;
    const double cellLeft = t.L0 + c * (cellW + 100);
    th.caption = {cellLeft, t.captionTop + r * (t.captionHeight + cellH + 100), cellW, t.captionHeight};
    const LotSize size = lists.types[size_t(th.type)].size;
    th.drawing.top = th.caption.top + t.captionHeight;
    // A type with no size, or a zero template height, keeps only its caption box, and drawn stays
    // false.
    if (templateHeight > 0 && size.width > 0 && size.height > 0) {
      // Each type fills its own cell: drawn at the scale of the widest and
      // the tallest type, a long single row (9 to 1) left every other type
      // a few pixels high, its grave ids unreadable.
      const double scale = std::min(cellW / size.width, cellH / size.height);
      th.drawing.height = size.height * scale;
      th.drawing.width = size.width * scale;
      th.drawing.left = cellLeft + (cellW - th.drawing.width) / 2;
      th.drawn = true;
    }
    out.push_back(th);
  }
  return out;
}

std::string LotTokenText(const std::string& lotId, const std::string& typeId) {
  return "LOT." + lotId + "/" + typeId;
}

bool ChangeCurrentLotType(const std::string& typeId) {
  auto& s = StructureModel();
  const int32_t lot = s.CurLot;
  // CurLot must be a LOT record. Otherwise nothing changes and false is returned.
  if (TypeOf(lot) != "LOT") {
    platform::MsgBox(CrLfLines({"   ---- NO CURRENT LOT ----", "",
                                "Make a lot current in the main window first: its lot type is what changes here."}));
    return false;
  }
  const std::string id = Key(typeId);
  // An empty id would find the first type: no type is selected.
  const int32_t row = id.empty() ? 0 : core::FindStrucRcd(id, "LTY");
  if (row == 0) {
    platform::MsgBox("Can not find Lot type " + id + " (SelLtype) - contact technical support");
    return false;
  }
  const LotSize size = LotTypeSize(row);
  // The lot keeps its size, so only a type whose rounded size equals the lot's XSize and YSize is
  // accepted.
  const double width = double(core::RoundHalfEven(size.width)), height = double(core::RoundHalfEven(size.height));
  core::StrucRcd& rc = s.StrucRcds[size_t(lot)];
  if (width != double(rc.XSize) || height != double(rc.YSize)) {
    platform::MsgBox(CrLfLines({"   ---- SORRY!!! LOT SIZE IS DIFFERENT ----",
                                "Old width/height: " + core::NumberText(rc.XSize) + "/" + core::NumberText(rc.YSize),
                                "New width/height: " + core::NumberText(width) + "/" + core::NumberText(height),
                                "Press the help button for more details"}),
                     platform::MsgButtons::OKHelp, "", kLotSizeDifferentHelp);
    return false;
  }
  core::TableGrid* g = core::Tables().StrucGrid;
  // The structure grid cell mirrors FirstMbr when the grid has that row and column. The model
  // changes either way.
  rc.FirstMbr = row;
  const int32_t col = s.StrucCols.FirstMbr;
  if (g && lot < g->Rows() && col > 0 && col < g->Cols()) {
    g->SetText(lot, col, std::to_string(row));
    core::MarkTableChanged(*g);
  }
  core::StructureChanged();
  const int32_t owner = core::StrucOwner(lot);
  platform::MsgBox(CrLfLines({"--- LOT TYPE CHANGED ---", "",
                              "Lot " + IdOf(lot) + " now has lot type " + IdOf(row) + " in the compiled map.",
                              "The map configuration still names its old type, so the next compile brings that",
                              "back. To keep the change, write the lot's token in " + TypeOf(owner) + "." +
                                  IdOf(owner) + " in the map editor as:",
                              LotTokenText(IdOf(lot), IdOf(row))}));
  return true;
}

std::vector<std::string> GraveIdsOfType(const std::string& attr) {
  // The slots are 1-based: slot 0 stays empty, and ids past slot 99 are dropped. "/1--/2--/" fills
  // slot 1 with "1" and slot 2 with "2", in upper case.
  std::vector<std::string> ids(100);
  const std::vector<std::string> given = SplitIds(platform::UpperCase(attr));
  for (size_t k = 0; k < given.size() && k + 1 < ids.size(); ++k) ids[k + 1] = given[k];
  return ids;
}

GraveCountCheck CheckGraveCount(const std::string& text, bool columns, int32_t other) {
  GraveCountCheck out;
  const int32_t limit = columns ? kMaxGraveCols : kMaxGraveRows;
  // The other count caps this one at kMaxLotTypeGraves / other, rounded down, and never above the
  // count's own limit.
  const int32_t allowed = other > 0 ? std::min(limit, kMaxLotTypeGraves / other) : limit;
  const std::string heading =
      columns ? "       --- BaD NO OF GRAVE COLUMNS ---" : "       --- BaD NO OF GRAVE ROWS ---";
  const std::string accepted = CountName(columns) + " must be > 0 and less than " + std::to_string(allowed + 1);
  const double v = core::Val(text);
  // The value is range-checked before it is rounded, so 0.5 and an unreadable text, which reads as
  // 0, are refused, while 1.4 passes as 1.
  if (!(v >= 1 && v <= limit)) {
    out.message = CrLfLines({heading, "", accepted});
    return out;
  }
  const int32_t n = int32_t(core::RoundHalfEven(v));
  if (other > 0 && n * other > kMaxLotTypeGraves) {
    out.message = CrLfLines({heading, "", "A lot type may hold at most 32 graves.", accepted});
    return out;
  }
  out.ok = true;
  out.count = n;
  return out;
}

GravePlace GraveIdPlace(int32_t k, int32_t rows) {
  // Graves are numbered down each column in turn. With 3 rows, k=4 is column 2, row 1. A k or a
  // row count below 1 gives the default place.
  if (rows < 1 || k < 1) return {};
  return {(k - 1) / rows + 1, (k - 1) % rows + 1};
}

Rect GraveIdBox(int32_t k, int32_t rows, const Rect& b) {
  const GravePlace p = GraveIdPlace(k, rows);
  // Row 1 is drawn at the bottom, and each step adds 20 between boxes. With 3 rows, k=4 is placed
  // one box width plus 20 right of b.left and two box heights plus 40 below b.top.
  return {b.left + (p.column - 1) * (b.width + 20), b.top + (rows - p.row) * (b.height + 20), b.width, b.height};
}

LotTypeCheck CheckLotTypeFields(const LotTypeFields& f, bool& idsUnconfirmed) {
  LotTypeCheck out;
  // Every refusal empties ids, so a caller that sees a message never gets a grave list.
  auto refuse = [&](const std::string& message, LotTypeField field, int32_t box = 0) {
    out.ids.clear();
    out.message = message;
    out.focus = field;
    out.idBox = box;
    return out;
  };
  // The first check after the ids are filled in is refused and clears the flag, so the user
  // confirms the ids once before the next OK goes on.
  if (idsUnconfirmed) {
    idsUnconfirmed = false;
    return refuse("Make sure that the grave ids are correct", LotTypeField::None);
  }
  // The counts again: Enter on OK passes the boxes without leaving them.
  const GraveCountCheck rows = CheckGraveCount(f.rows, false, 0);
  if (!rows.ok) return refuse(rows.message, LotTypeField::Rows);
  const GraveCountCheck cols = CheckGraveCount(f.cols, true, rows.count);
  if (!cols.ok) return refuse(cols.message, LotTypeField::Columns);
  out.rows = rows.count;
  out.cols = cols.count;
  // When the counts no longer match the boxes shown, the id grid has to be rebuilt, and nothing is
  // stored this time.
  if (rows.count != f.gridRows || cols.count != f.gridCols ||
      f.ids.size() != size_t(rows.count) * size_t(cols.count)) {
    out.rebuildGrid = true;
    return refuse("Make sure that the grave ids are correct", LotTypeField::None);
  }
  const std::string name = platform::Trim(f.name);
  if (name.empty()) return refuse("Lot type name/id is empty.", LotTypeField::Name);
  if (std::any_of(name.begin(), name.end(), [](char c) { return BreaksMapText(static_cast<unsigned char>(c)); }))
    return refuse(CrLfLines({"A lot type name may not hold . / ; , _ - = blanks or control characters.",
                             "Lot type name: " + name}),
                  LotTypeField::Name);
  const double width = core::Val(f.graveWidth), height = core::Val(f.graveHeight);
  if (!(width >= 10 && width <= 800)) return refuse("Grave width must be between 10 and 800.", LotTypeField::GraveWidth);
  if (!(height >= 10 && height <= 800))
    return refuse("Grave height must be between 10 and 800.", LotTypeField::GraveHeight);
  std::string list = "/";
  bool numeric = false, alpha = false;
  for (size_t i = 0; i < f.ids.size(); ++i) {
    const int32_t box = int32_t(i + 1);
    const std::string id = platform::UpperCase(platform::Trim(f.ids[i]));
    if (id.empty()) return refuse("Grave id missing.", LotTypeField::GraveId, box);
    if (std::any_of(id.begin(), id.end(), [](char c) { return BreaksGraveId(static_cast<unsigned char>(c)); }))
      return refuse("A grave id may not hold / - , _ . ; blanks or control characters.", LotTypeField::GraveId, box);
    std::string stored = id;
    // An all-digit, nonzero id is stored without leading zeros, so "07" becomes "7". "0" counts as
    // alpha, so "0" passes and "00" is refused for its length.
    if (AllDigits(id) && core::Val(id) != 0) {
      if (core::Val(id) > 99) return refuse("Numeric grave id must be less than 100.", LotTypeField::GraveId, box);
      stored = std::to_string(static_cast<int>(core::Val(id)));
      numeric = true;
    } else {
      if (id.size() != 1) return refuse("Alpha grave id must be only one character.", LotTypeField::GraveId, box);
      alpha = true;
    }
    // Each id is padded with dashes to three characters: "7" and "12" make "/7--/12-/".
    list += (stored + "---").substr(0, 3) + "/";
  }
  // Mixing is only detected after every box has passed, and focus then goes to box 1.
  if (numeric && alpha) return refuse("Grave ids must be either all alpha or all numeric", LotTypeField::GraveId, 1);
  out.ids = list;
  out.name = platform::UpperCase(name);
  out.width = core::NumberText(width);
  out.height = core::NumberText(height);
  return out;
}

std::string LotTypeMapText(const LotTypeCheck& t) {
  std::string a = "/";
  // The padding dashes go again, so "/7--/12-/" is written as A=/7/12/.
  for (const std::string& id : SplitIds(t.ids)) a += id + "/";
  return "LTY." + t.name + ";GC=" + std::to_string(t.cols) + ";GR=" + std::to_string(t.rows) + ";GW=" + t.width +
         ";GH=" + t.height + ";A=" + a;
}

int32_t CountRowsLeftOut(int32_t lty, const std::string& newIds) {
  auto& s = StructureModel();
  const core::TablesState& tables = core::Tables();
  if (TypeOf(lty) != "LTY" || !tables.GrvGrid) return 0;
  // The old ids come from the type's stored attribute and the new ones from the checked list, both
  // keyed as grave keys.
  const std::set<std::string> before = GraveKeys(s.StrucAttrs[size_t(lty)]), after = GraveKeys(newIds);
  const core::TableGrid& grv = *tables.GrvGrid;
  const int32_t col = tables.GrvCols.Grave;
  // The grave list the record checks keep for their own ranges is put back.
  const std::string keep = core::RecordChecks().GraveList;
  int32_t count = 0;
  const size_t nodes = s.BurialNodes.size();
  for (size_t r = core::kFirstRecordRow; r < s.StrucRcds.size() && r < s.StrucTypes.size(); ++r) {
    if (s.StrucTypes[r] != "LOT" || s.StrucRcds[r].FirstMbr != lty) continue;
    // Bounded by the node count, so a damaged link cannot loop.
    size_t steps = 0;
    for (int32_t n = s.StrucRcds[r].FirstBurial; n > 0 && size_t(n) < nodes && steps < nodes;
         n = s.BurialNodes[size_t(n)].NextNode, ++steps) {
      const int32_t row = s.BurialNodes[size_t(n)].GraveRow;
      if (row < core::kFirstRecordRow || row >= grv.Rows() || col <= 0 || col >= grv.Cols()) continue;
      const std::string& range = grv.Text(row, col);
      // A burial counts when its range stood in a grave the type had and stands in none of the new
      // ones. With old ids 1, 2, 3 and new ids 1, 2, a range naming only grave 3 counts, while
      // "ALL" stands in both and does not count.
      if (StandsIn(range, int32_t(r), before) && !StandsIn(range, int32_t(r), after)) ++count;
    }
  }
  core::RecordChecks().GraveList = keep;
  return count;
}

bool StoreLotType(const std::string& mode, const LotTypeCheck& t) {
  auto& hand = LotTypeHandOver();
  // Only "ADD", in any case and with blanks around it, adds. Any other mode updates the named
  // type. When that type is not found, the same path writes a new LTY record and shows the
  // "changed" message.
  const bool add = Key(mode) == "ADD";
  const int32_t existing = core::FindStrucRcd(t.name, "LTY");
  if (add && existing > 0) {
    platform::MsgBox(CrLfLines({"   -----SORRY!!! LOT TYPE ALREADY CONFIGURED -----",
                                "Press the help button for more details"}),
                     platform::MsgButtons::OKHelp, "", kTypeConfiguredHelp);
    return false;
  }
  if (!add && existing > 0) {
    // LtypeLotCount is what the last ListLotTypes counted. A type used on lots keeps its rounded
    // total width and height.
    if (hand.LtypeLotCount > 0) {
      // The lots of the type were laid out for its present size.
      const LotSize old = LotTypeSize(existing);
      const double width = core::Val(t.width) * t.cols, height = core::Val(t.height) * t.rows;
      if (core::RoundHalfEven(width) != core::RoundHalfEven(old.width) ||
          core::RoundHalfEven(height) != core::RoundHalfEven(old.height)) {
        platform::MsgBox(CrLfLines({"   ---- SORRY!!! UPDATED LOT SIZE IS DIFFERENT ----",
                                    "Press the help button for more details"}),
                         platform::MsgButtons::OKHelp, "", kUpdatedSizeHelp);
        return false;
      }
    }
    const int32_t leftOut = CountRowsLeftOut(existing, t.ids);
    if (hand.LtypeLotCount > 1 || leftOut > 0) {
      std::vector<std::string> lines = {"   ---- LOT TYPES TO BE MODIFIED ----",
                                        "Lot type " + t.name + " used on " + std::to_string(hand.LtypeLotCount) +
                                            " lot types"};
      if (leftOut > 0) lines.push_back(std::to_string(leftOut) + " grave records would stand in no grave");
      lines.push_back("If you answer OK here, all of those lots will be affected");
      lines.push_back("Press the help button for more details");
      if (platform::AskBeforeChangingMany(CrLfLines(lines), platform::MsgButtons::OKCancelHelp, "",
                                          kTypesModifiedHelp) !=
          platform::MsgResult::OK)
        return false;
    }
  }
  // The LTY record is written under MAP.1, so a map that has not been compiled stores nothing.
  const int32_t map = core::FindStrucRcd("1", "MAP");
  if (map == 0) {
    platform::MsgBox("!!! NO MAP.1 RECORD - COMPILE THE MAP !!!");
    return false;
  }
  // A type's grave sizes are its own GRV record, its first member; a new
  // type gets a new one.
  const int32_t firstMbr = existing > 0 ? StructureModel().StrucRcds[size_t(existing)].FirstMbr : 0;
  const int32_t grv = TypeOf(firstMbr) == "GRV" ? firstMbr : 0;
  // The LTY record is written before its GRV record, because the GRV record is its child. A GRV
  // row of 0 has a new record written.
  const int32_t lty = core::SetStrucRcd(map, existing, "LTY", t.name, t.ids, "", "", std::to_string(t.cols),
                                        std::to_string(t.rows));
  if (lty == 0 || core::SetStrucRcd(lty, grv, "GRV", t.name, "", "", "", t.width, t.height) == 0) {
    platform::MsgBox("!!! THE LOT TYPE COULD NOT BE WRITTEN - COMPILE THE MAP !!!");
    return false;
  }
  // LtypeResult is set only after both records have been written.
  hand.LtypeResult = "OK";
  if (core::TableGrid* g = core::Tables().StrucGrid) core::MarkTableChanged(*g);
  const std::string text = LotTypeMapText(t);
  if (add) {
    platform::MsgBox(CrLfLines({"------------- NEW LOT TYPE -----------", "Lot type: " + t.name + " added", "",
                                "It is in the compiled map only: the next compile drops it unless this",
                                "record is added to MAP.1 in the map editor:", text}));
  } else {
    platform::MsgBox(CrLfLines({"--- LOT TYPE CHANGED ---", "", "Lot type " + t.name + " is changed in the compiled map only:",
                                "the next compile brings its old form back unless its record in MAP.1",
                                "is written in the map editor as:", text}));
  }
  return true;
}

}  // namespace settings
