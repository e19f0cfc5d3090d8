#include "core/findengine.h"

#include <algorithm>

#include "core/burials.h"
#include "core/findmatch.h"
#include "core/numbers.h"
#include "core/recordchecks.h"
#include "core/recordchecks_state.h"
#include "core/recordedits.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablefiles.h"
#include "core/tables_state.h"
#include "core/undolog.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace core {
namespace {

using platform::Trim;
using platform::UpperCase;

constexpr const char* kNoMoreFound = "No more records found.";
constexpr size_t kMaxHeightPattern = 99;

CellText Cell(const TableGrid& g, int32_t row, int32_t col) {
  if (row < 0 || row >= g.Rows() || col < 0 || col >= g.Cols()) return {};
  return g.Text(row, col);
}

bool InStruc(int32_t row) {
  const auto& m = StructureModel();
  return row > 0 && static_cast<size_t>(row) < m.StrucRcds.size() && static_cast<size_t>(row) < m.StrucTypes.size();
}

// The grave height (inches) of a lot: the YSize of its lot type's grave
// record, as the shortest decimal text. Empty when the lot has no such record.
std::string GraveHeightText(int32_t lot) {
  const auto& rcds = StructureModel().StrucRcds;
  if (!InStruc(lot)) return {};
  const int32_t lotType = rcds[lot].FirstMbr;
  if (!InStruc(lotType)) return {};
  const int32_t grave = rcds[lotType].FirstMbr;
  if (!InStruc(grave)) return {};
  return NumberText(rcds[grave].YSize);
}

bool GridHoldsGrv(const TableGrid& g) { return platform::EqualsNoCase(Trim(GetTableName(g)), "grv"); }

// The message every search ends with.
void NothingMore(FindRequest& req) {
  platform::MsgBox(kNoMoreFound);
  EndFind(req);
}

}  // namespace

void InitFindRequest(FindRequest& req) {
  const FindState& f = Finds();
  if (f.FindContext == "Lot") {
    req.Grid = Tables().GrvGrid;
    req.LotIndex = FindFirstOfType("lot");
    req.Mode = kFindPatterns;
    req.SelectionMade = 0;
  } else {
    req.Grid = &SelectTable().ReportGrid;
  }
  req.MemberLink = 0;
  req.Row = 0;
  req.Col = 0;
  req.NeedMatches = 1;
  req.NextLot = 0;
  req.State = kFindReady;
  req.MatchOp = 0;
  req.CommentSearch = 0;
  req.SearchPos = 0;
}

void EndFind(FindRequest& req) { req.State = kFindFinished; }

bool MatchFindRow(FindRequest& req) {
  if (!req.Grid) return false;
  const TableGrid& g = *req.Grid;
  if (req.Row < kFirstRecordRow || req.Row >= g.Rows()) return false;
  const std::string_view kind = g.Text(req.Row, 0);  // the row kind letter first
  if (kind.empty() || kind[0] != 'D' || g.RowHeight(req.Row) <= 0) return false;
  if (req.Mode == kFindErrors) {
    if (req.Col == kPastEverything) return false;
    CheckBurialRcd(g, req.Row);
    req.Col = kPastEverything;
    const std::string& err = RecordChecks().RcdErrText;
    return !err.empty() && err != "*Bad Lot No";
  }
  return MatchRowPatterns(req);
}

namespace {

// A searched column made ready once for the rows of a search: its width and
// type as its header rows give them, and its pattern prepared. Kept while
// the grid, the pattern and the header cells they were read from are the
// same, so a change to any of them is seen at the next row.
struct PreparedColumn {
  const TableGrid* grid = nullptr;
  int32_t fixedCols = 0, colWidth = 0;
  std::string pattern, typeCell, widthCell;
  bool shown = false;   // GetColWidth above 0
  bool height = false;  // a "/H/" pattern: the lot's grave heights are searched
  bool id = false;      // a lot or grave id column: ids compare by the id rule
  std::string type;
  PreparedFind prepared;
  // An id column's pattern as MatchCell reads it: trimmed and upper-cased,
  // whether it is a text pattern ("*", "@"), and prepared as such.
  std::string idFind;
  bool idPattern = false;
  PreparedFind idPrepared;
};

const PreparedColumn& Prepared(const TableGrid& g, int32_t col, const std::string& pattern) {
  static std::vector<PreparedColumn> columns;
  if (columns.size() <= static_cast<size_t>(col)) columns.resize(static_cast<size_t>(col) + 1);
  PreparedColumn& c = columns[static_cast<size_t>(col)];
  const std::string_view typeCell = g.Text(1, col);
  const std::string_view widthCell = g.Text(2, col);
  if (c.grid == &g && c.fixedCols == g.FixedCols && c.colWidth == g.ColWidth(col) &&
      c.pattern == pattern && c.typeCell == typeCell && c.widthCell == widthCell)
    return c;
  c.grid = &g;
  c.fixedCols = g.FixedCols;
  c.colWidth = g.ColWidth(col);
  c.pattern = pattern;
  c.typeCell = typeCell;
  c.widthCell = widthCell;
  c.shown = GetColWidth(g, col) > 0;
  c.type = GetColType(g, col);
  c.height = UpperCase(pattern.substr(0, 3)) == "/H/";
  c.prepared = PrepareFind(pattern, c.type);
  c.id = IsIdColumn(g, col);
  c.idFind = UpperCase(Trim(pattern));
  c.idPattern = c.idFind.find('*') != std::string::npos || (!c.idFind.empty() && c.idFind[0] == '@');
  c.idPrepared = PrepareFind(c.idFind, "T");
  return c;
}

// MatchCell of an id column with its pattern prepared. MatchPrepared trims
// and upper-cases the cell as it reads it (and "*@@*" is its own upper
// case): only the id comparison needs the cell made so first.
int32_t MatchIdCell(std::string_view cellValue, const PreparedColumn& column) {
  const std::string_view trimmed = platform::TrimView(cellValue);
  if (column.idPattern || trimmed == "*@@*") return MatchPrepared(cellValue, column.idPrepared);
  return CompareIds(UpperCase(trimmed), column.idFind);
}

// One searched column of a scan, prepared at its first row.
struct ScanColumn {
  int32_t col = 0;
  PreparedColumn column;
};
struct FindScan {
  int depth = 0;
  const TableGrid* grid = nullptr;  // the grid the columns were prepared for; null: none yet
  bool holdsGrv = false;
  std::vector<ScanColumn> columns;  // the shown columns with a pattern, in column order
};
FindScan& Scan() {
  static FindScan scan;
  return scan;
}

// The answer of one searched column for the request's row.
int32_t MatchColumn(const TableGrid& g, int32_t row, int32_t col, const PreparedColumn& column, bool holdsGrv) {
  const int32_t lot = column.height && holdsGrv ? FindStrucRcd(Cell(g, row, Tables().GrvCols.Lot), "lot") : 0;
  if (lot > 0)
    return MatchFindValue(GraveHeightText(lot), column.pattern.substr(3, kMaxHeightPattern), column.type);
  if (column.id) return MatchIdCell(Cell(g, row, col), column);
  return MatchPrepared(Cell(g, row, col), column.prepared);
}

}  // namespace

FindScanScope::FindScanScope() {
  FindScan& scan = Scan();
  if (scan.depth++ == 0) scan.grid = nullptr;
}

FindScanScope::~FindScanScope() {
  FindScan& scan = Scan();
  if (--scan.depth <= 0) {
    scan.depth = 0;
    scan.grid = nullptr;
    scan.columns.clear();
  }
}

bool MatchRowPatterns(FindRequest& req) {
  if (!req.Grid) return false;
  const TableGrid& g = *req.Grid;
  const auto& patterns = Tables().FindPatterns;
  req.Col = std::max(req.Col, g.FixedCols - 1);
  int32_t matches = 0;
  FindScan& scan = Scan();
  if (scan.depth > 0) {
    if (scan.grid != &g) {
      scan.grid = &g;
      scan.holdsGrv = GridHoldsGrv(g);
      scan.columns.clear();
      for (int32_t col = std::max(g.FixedCols, 0); col < g.Cols(); ++col) {
        if (static_cast<size_t>(col) >= patterns.size() || patterns[col].empty()) continue;
        const PreparedColumn& column = Prepared(g, col, patterns[col]);
        if (column.shown) scan.columns.push_back({col, column});
      }
    }
    for (const ScanColumn& c : scan.columns) {
      if (c.col <= req.Col) continue;
      const int32_t result = MatchColumn(g, req.Row, c.col, c.column, scan.holdsGrv);
      if (MatchOpHolds(req.MatchOp, result) && ++matches >= req.NeedMatches) {
        req.Col = c.col;
        return true;
      }
    }
    req.Col = std::max(req.Col, g.Cols() - 1);
    return false;
  }
  while (req.Col < g.Cols() - 1) {
    ++req.Col;
    // The pattern first: most columns have none, and it costs nothing to ask.
    if (static_cast<size_t>(req.Col) >= patterns.size() || patterns[req.Col].empty()) continue;
    const PreparedColumn& column = Prepared(g, req.Col, patterns[req.Col]);
    if (!column.shown) continue;
    const int32_t result = MatchColumn(g, req.Row, req.Col, column, column.height && GridHoldsGrv(g));
    if (MatchOpHolds(req.MatchOp, result) && ++matches >= req.NeedMatches) return true;
  }
  return false;
}

bool FindNextRow(FindRequest& req) {
  if (req.State == kFindReady && req.Grid) {
    req.Row = std::max(req.Row, kFirstRecordRow - 1);
    while (req.Row < req.Grid->Rows()) {
      if (MatchFindRow(req)) return true;
      req.Col = 0;
      ++req.Row;
    }
  }
  NothingMore(req);
  return false;
}

int32_t FindLotNode(FindRequest& req) {
  const auto& m = StructureModel();
  if (!InStruc(req.LotIndex)) return 0;
  int32_t node = m.StrucRcds[req.LotIndex].FirstBurial;
  // A list holds each node once; more steps than nodes means a damaged list.
  for (size_t steps = 0; node > 0 && static_cast<size_t>(node) < m.BurialNodes.size() && steps < m.BurialNodes.size();
       ++steps) {
    const BurialNode& n = m.BurialNodes[node];
    if (n.GraveRow > req.Row) {
      req.Row = n.GraveRow;
      req.Col = 0;
      return node;
    }
    if (n.GraveRow == req.Row) return node;
    node = n.NextNode;
  }
  return 0;
}

int32_t NextLotNode(FindRequest& req) {
  const auto& m = StructureModel();
  const auto nodeOk = [&](int32_t n) { return n > 0 && static_cast<size_t>(n) < m.BurialNodes.size(); };
  int32_t node = nodeOk(req.MemberLink) ? m.BurialNodes[req.MemberLink].NextNode : 0;
  const int32_t lastRow = static_cast<int32_t>(std::min(m.StrucRcds.size(), m.StrucTypes.size())) - 1;
  while (!nodeOk(node)) {
    if (req.LotIndex >= lastRow) return 0;
    req.LotIndex = std::max(req.LotIndex, 0) + 1;
    node = m.StrucTypes[req.LotIndex] == "LOT" ? m.StrucRcds[req.LotIndex].FirstBurial : 0;
  }
  req.Row = m.BurialNodes[node].GraveRow;
  req.Col = 0;
  return node;
}

bool FindNextInLots(FindRequest& req) {
  const auto& tables = Tables();
  if (req.State == kFindReady && req.Grid && req.Grid == tables.GrvGrid && req.CommentSearch == 0) {
    if (req.Mode == kFindErrorsNotStarted) {
      RepairBadLotIds();
      req.Row = 0;
      req.Mode = kFindErrors;
    }
    if (req.NextLot > 0) req.Row = kPastEverything;
    req.MemberLink = FindLotNode(req);
    if (req.MemberLink == 0) req.MemberLink = NextLotNode(req);
    // Each step moves on by one node or one lot: more steps than both mean
    // a damaged list, which ends the search like its end.
    const auto& m = StructureModel();
    size_t steps = m.BurialNodes.size() + m.StrucRcds.size() + 1;
    while (req.MemberLink > 0 && steps-- > 0) {
      if (MatchFindRow(req)) return true;
      req.MemberLink = NextLotNode(req);
    }
  }
  platform::MsgBox(kNoMoreFound);
  SetRecordChecks(-1);
  EndFind(req);
  return false;
}

int32_t FindFirstOfType(const std::string& type) {
  const auto& types = StructureModel().StrucTypes;
  const std::string want = UpperCase(Trim(type));
  for (size_t r = kFirstRecordRow; r < types.size(); ++r)
    if (types[r] == want) return static_cast<int32_t>(r);
  return 0;
}

void RepairBadLotIds() {
  if (RecordChecks().ErrChkBadLotId == 0) return;
  TableGrid* grid = Tables().GrvGrid;
  const GrvColumns& c = Tables().GrvCols;
  if (!grid || c.Lot <= 0 || c.Lot >= grid->Cols()) return;
  const int32_t last = grid->Rows() - 1;
  bool changed = false;
  for (int32_t row = kFirstRecordRow; row <= last && row < grid->Rows(); ++row) {
    const std::string lotId = Cell(*grid, row, c.Lot);
    // An empty id finds the first lot, so free rows pass as well.
    if (FindStrucRcd(lotId, "lot") > 0) continue;
    const std::string graveId = Cell(*grid, row, c.Grave);
    const std::string answer = lotId + "," + graveId;
    std::string shownId = lotId;
    for (;;) {
      const std::string prompt = platform::CrLines({
          "   !!! INVALID LOT ID !!!", "", "Lot id: " + shownId + " is invalid",
          " Last name: " + Cell(*grid, row, c.Last), "First name: " + Cell(*grid, row, c.First),
          "  Grave id: " + graveId, "", "Enter a valid lotid,grave below or Cancel to skip to next error.",
          "Enter a comma between the lot id and grave id.", "",
          "Note:  The lot shown in the background is not germaine to this ", "problem, just ignore it.", "",
          "Entering spaces will also skip to next error"});
      const std::string reply = UpperCase(Trim(platform::InputBox(prompt, "", answer)));
      if (reply == "GETOUT") {
        if (changed) RefreshReportRows();
        return;
      }
      if (reply.empty()) break;
      std::string newLot = "-+?", newGrave;
      const size_t comma = reply.find(',');
      if (comma == std::string::npos) {
        platform::MsgBox("keyin must be of format lootid,grave - try again.");
      } else {
        newLot = Trim(reply.substr(0, comma));
        newGrave = reply.substr(comma + 1);
      }
      // An empty id would find the first lot: it names none here.
      const int32_t lot = newLot.empty() ? 0 : FindStrucRcd(newLot, "lot");
      if (lot <= 0) {
        platform::MsgBox("Invalid lot id - try again.");
        shownId = newLot;
        continue;
      }
      const std::string structureId = CheckUnderscores(StructureModel().StrucIds[lot]);
      newGrave = CheckUnderscores(newGrave);
      const std::vector<std::string> before = grid->RowTexts(row);
      grid->SetText(row, c.Lot, structureId);
      if (c.Grave > 0 && c.Grave < grid->Cols()) grid->SetText(row, c.Grave, newGrave);
      MarkTableChanged(*grid);
      LinkBurial(*grid, row);
      StampLotUpdate(structureId);
      // The change log keeps the repair as it keeps a record update.
      auto joined = [](const std::vector<std::string>& v) {
        std::string out;
        for (size_t i = 1; i < v.size(); ++i) out += "|" + v[i];
        return out;
      };
      WriteLogEntry("Update", GetTableName(*grid), joined(before), joined(grid->RowTexts(row)));
      changed = true;
      platform::MsgBox("Lot and grave ids has been changed.");
      break;
    }
  }
  if (changed) RefreshReportRows();
}

std::string RowErrorMessage(const std::string& errorText) {
  std::vector<std::string> lines = {"!!! INVALID ENTRY IN ROW !!!", "", "The row hilited in pink :",
                                    "has the following problem:", "<<<  " + errorText + "  >>>"};
  if (Finds().StoredFind.Mode == kFindErrors)
    lines.insert(lines.end(), {"", "After hitting the OK button, you may fix the problem.",
                               "Whether you fix the problem or not, you may then", "Hit F3 to find the next error.", "",
                               "If you dont fix the problem, it may keep reshowing when you hit F3.",
                               "If so, hit the F4 key and it will advance to the next lot with errors."});
  return platform::CrLines(lines);
}

void ClearFindPatterns(const TableGrid& grid) {
  auto& patterns = Tables().FindPatterns;
  const size_t need = static_cast<size_t>(std::max(grid.Cols(), 0));
  for (auto& p : patterns) p.clear();
  if (patterns.size() < need) patterns.resize(need);
}

}  // namespace core
