#include "render/nameindex.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/find_state.h"
#include "core/findengine.h"
#include "core/options.h"
#include "core/options_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/sortrows.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "render/cells.h"
#include "render/drawing_state.h"
#include "render/drawmap.h"
#include "render/labels.h"
#include "render/markers.h"
#include "render/rotation.h"

namespace render {

NameIndexState& NameIndexPage() {
  static NameIndexState s;
  return s;
}

namespace {

const core::StateResetRegistration kReset([] { NameIndexPage().reset(); });

constexpr int kNoInset = 10;      // IdxCemPos without an inset map
constexpr int32_t kLegendLines = 19;
constexpr unsigned kBlack = 0, kWhite = 0xFFFFFF;
constexpr int kSolidFill = 0, kTransparentFill = 1;
constexpr int kSolidDraw = 0, kInsideSolidDraw = 6;

bool NoInset() { return core::Options().IdxCemPos == kNoInset; }
bool Campground() { return core::Options().SiteKind == "CAMPGROUND"; }

core::CellText GridCell(const core::TableGrid& g, int32_t row, int32_t col) {
  if (row >= 0 && row < g.Rows() && col > 0 && col < g.Cols()) return g.Text(row, col);
  return {};
}

// The flow of lines down the columns: the cursor moves down a column, round
// the inset and the legend, and on to the next column.
class LineFlow {
 public:
  LineFlow(const NameIndexLayout& l, std::vector<IndexLine>& out) : l_(l), out_(out) {}

  bool PastLastColumn() const { return k_ > l_.IdxColumns - 1; }

  // Places one line; false when the cursor moved instead (the caller offers
  // the line again). A line past the last column is dropped (true).
  bool Add(IndexLine::Kind what, int32_t row) {
    if (PastLastColumn()) return true;
    while (c_ == 0) {
      if (!InInsetColumns() || l_.IdxInsetTopLine >= 2) {
        Header();
      } else {
        c_ = l_.IdxInsetTopLine;
        // An inset that ends above where it begins leaves the line free:
        // the column starts at the top after all.
        if (NextLine() && c_ <= 0) {
          c_ = 0;
          Header();
        }
      }
      if (PastLastColumn()) return true;
    }
    if (!NextLine()) return false;
    out_.push_back({k_, c_, what, row});
    ++c_;
    if (c_ > l_.IdxLinesPerColumn - 5) NextColumn();
    return true;
  }

 private:
  bool InInsetColumns() const { return k_ >= l_.IdxInsetLeftCol && k_ <= l_.IdxInsetRightCol; }
  void Header() { out_.push_back({k_, c_++, IndexLine::Kind::Header, 0}); }
  void NextColumn() {
    ++k_;
    c_ = 0;
  }
  // True when the cursor line is free for a name (a header may have been
  // placed below the inset first); false when the cursor moved on to the
  // next column.
  bool NextLine() {
    const int32_t p = l_.IdxLinesPerColumn, b = l_.IdxInsetBottomLine;
    if (k_ == l_.IdxLegendCol && c_ >= l_.IdxLegendLine - 4) {
      NextColumn();
      return false;
    }
    if (!InInsetColumns() || c_ < l_.IdxInsetTopLine || c_ > b) return true;
    c_ = std::max(0, l_.IdxStart == "BOT" ? b + 5 : b + 1);
    if (c_ > p - 5 || p - b < 2) {
      NextColumn();
      return false;
    }
    Header();
    return true;
  }

  const NameIndexLayout& l_;
  std::vector<IndexLine>& out_;
  int32_t k_ = 0, c_ = 0;
};

// Writes a text with its top-left corner at (x, y) in the target's font.
void WriteAt(platform::Surface& t, double x, double y, const std::string& text) {
  if (t.FontSize() < 2) return;
  t.SetCurrentX(x);
  t.SetCurrentY(y);
  t.Print(text);
}

// The longest start of the text (at least `keep` characters) that fits the width
// together with the suffix, as dropping its last character while it is too
// wide would leave it; found by halving, since the width grows with the
// length.
std::string FitText(const platform::Surface& t, const std::string& text, const std::string& suffix,
                    double width, size_t keep = 2) {
  int64_t& calls = NameIndexPage().TextWidthCalls;
  ++calls;
  if (text.size() <= keep || t.TextWidth(text + suffix) <= width) return text;
  size_t lo = keep, hi = text.size() - 1;
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    ++calls;
    if (t.TextWidth(text.substr(0, mid) + suffix) <= width) lo = mid;
    else hi = mid - 1;
  }
  return text.substr(0, lo);
}

// What one drawing of the page measures once for all its lines.
struct LineTexts {
  std::string sample, anchor;  // the room reserved on the right; where the lot starts
  double sampleWidth = 0, anchorWidth = 0;
  std::unordered_map<std::string, double> typWidth;  // "B/" and the like
};

void DrawHeaderLine(platform::Surface& t, const NameIndexLayout& l, double x0, double y0) {
  const int fmt = core::Options().NameIndexFormat;
  const std::string left = fmt == 1 ? " NAME(TYP)" : " NAME";
  const std::string right = fmt == 1 ? "LOT/GRV" : Campground() ? "SITE" : "TYP/LOT/GRV";
  t.SetFontBold(true);
  t.Line(x0, y0, x0 + l.IdxColumnWidth, y0 + l.IdxLineHeight, platform::LineForm::Box, kBlack);
  WriteAt(t, x0, y0, left);
  if (t.FontSize() >= 2) {
    ++NameIndexPage().TextWidthCalls;
    WriteAt(t, x0 + l.IdxColumnWidth - t.TextWidth(right), y0, right);
  }
}

void DrawNameLine(platform::Surface& t, const NameIndexLayout& l, LineTexts& m, const core::TableGrid& grid,
                  int32_t row, double x0, double y0) {
  const core::GrvColumns& c = core::Tables().GrvCols;
  const core::OptionsState& o = core::Options();
  const bool campground = Campground();
  const double cw = l.IdxColumnWidth, edge = x0 + cw;
  int64_t& calls = NameIndexPage().TextWidthCalls;

  // The right part ends at the column's edge at the latest: a long lot id
  // moves it left instead of running into the next column.
  std::string lot = GridCell(grid, row, c.Lot);
  if (!campground) lot += "/" + IndexGraveText(GridCell(grid, row, c.Grave));
  ++calls;
  const double lotX = std::min(edge - m.anchorWidth, edge - t.TextWidth(lot));
  double rightX = lotX;
  std::string typ;
  double typX = 0;
  if (!campground && o.NameIndexFormat == 0) {
    typ = GridCell(grid, row, c.Typ) + "/";
    auto it = m.typWidth.find(typ);
    if (it == m.typWidth.end()) {
      ++calls;
      it = m.typWidth.emplace(typ, t.TextWidth(typ)).first;
    }
    typX = std::min(edge - m.sampleWidth, lotX - it->second);
    rightX = typX;
  }
  const double reserve = std::max(m.sampleWidth, edge - rightX);

  const std::string name = platform::Trim(GridCell(grid, row, c.Last).substr(0, 20) + ", " + GridCell(grid, row, c.First));
  const std::string typePart = o.NameIndexFormat == 1 ? IndexTypePart(grid, row) : std::string();
  // The name's leading blank counts in its width: shortened names end
  // before the right part instead of touching it.
  WriteAt(t, x0, y0, FitText(t, " " + name, typePart, cw - reserve, 3) + typePart);
  if (!typ.empty()) WriteAt(t, typX, y0, typ);
  WriteAt(t, lotX, y0, lot);
}

// The title: centred on the page, or over the columns beside an inset at
// the top, or below an inset that spans the whole top.
void DrawIndexTitle(const NameIndexLayout& l, float x, float y) {
  platform::Surface* t = DrawTarget();
  if (!t) return;
  const std::string title = IndexTitle(l);
  const float cw = l.IdxColumnWidth, lh = l.IdxLineHeight;
  const int32_t n = l.IdxColumns;
  ReleaseRotatedFont();
  t->SetFontBold(true);
  // Two lines high, or lower where that is too wide for the room it has.
  auto at = [&](float cx, float cy, float room) {
    FitTextHeight(2 * lh, std::max(room, 1.0f), title);
    DrawRotatedText(x + cx, y + cy, title, "CTR");
  };
  const float rightRoom = cw * float(n - l.IdxInsetRightCol - 1);
  const float rightOfInset = l.IdxAreaWidth - rightRoom / 2;
  if (l.IdxInsetTopLine > 0 || NoInset()) {
    at(l.IdxAreaWidth / 2, 2 * lh, l.IdxAreaWidth);
  } else if (l.IdxInsetLeftCol > 0) {
    at(float(l.IdxInsetLeftCol) * cw / 2, 2 * lh, float(l.IdxInsetLeftCol) * cw);
    if (l.IdxInsetRightCol < n - 1) at(rightOfInset, 2 * lh, rightRoom);
  } else if (l.IdxInsetRightCol < n - 1) {
    at(rightOfInset, 2 * lh, rightRoom);
  } else {
    const float below = cw * float(l.IdxInsetRightCol - l.IdxInsetLeftCol + 1);
    at(below / 2 + cw * float(l.IdxInsetLeftCol), lh * float(l.IdxInsetBottomLine + 7), below);
  }
}

// The inset map: the inset record drawn into its place at the scale that
// makes its own size fill it. The target's scale is put back afterwards.
void DrawInset(const NameIndexLayout& l) {
  platform::Surface* t = DrawTarget();
  const core::StrucRcd* inset = Rcd(l.IdxInsetRcd);
  if (!t || !inset || l.IdxInsetWidth <= 0 || l.IdxInsetHeight <= 0) return;
  const double rx = inset->XSize / l.IdxInsetWidth, ry = inset->YSize / l.IdxInsetHeight;
  if (!(rx > 0) || !(ry > 0) || !std::isfinite(rx) || !std::isfinite(ry)) return;
  const double left = t->ScaleLeft(), top = t->ScaleTop(), width = t->ScaleWidth(), height = t->ScaleHeight();
  t->ScaleDefault();
  t->Scale(rx * left, ry * top, rx * (left + width), ry * (top + height));
  DrawRecord(l.IdxInsetRcd, float(l.IdxInsetLeft * rx), float(l.IdxInsetTop * ry), "");
  t->Scale(left, top, left + width, top + height);
}

// The lines of the page for the current layout, flowed once and kept.
const std::vector<IndexLine>& PageLines() {
  NameIndexState& s = NameIndexPage();
  const core::TableGrid& grid = core::SelectTable().ReportGrid;
  const core::TableGrid* struc = core::Tables().StrucGrid;
  const core::OptionsState& o = core::Options();
  IndexFlowKey key{s.Layout, grid.Stamp(), struc ? struc->Stamp() : 0, grid.Rows(), o.NameIndexOpts,
                   o.IdxExtraLines, o.IdxCemPos};
  if (!s.LinesValid || !(s.LinesKey == key)) {
    s.Lines = FlowIndexLines(s.Layout, grid);
    s.LinesKey = std::move(key);
    s.LinesValid = true;
  }
  return s.Lines;
}

}  // namespace

// --- the rows -------------------------------------------------------------------

bool NameInIndexScope(const core::TableGrid& grid, int32_t row) {
  if (row < core::kFirstRecordRow || row >= grid.Rows() || grid.Cols() < 1 || grid.RowHeight(row) == 0) return false;
  // A free row ("xxxxxx") holds nobody.
  const std::string_view kind = grid.Text(row, 0);
  if (kind.empty() || kind[0] == 'x') return false;
  const core::GrvColumns& c = core::Tables().GrvCols;
  const std::string& opts = core::Options().NameIndexOpts;
  const std::string& typ = GridCell(grid, row, c.Typ);
  if (opts.empty() || opts.find(typ) == std::string::npos) return false;
  const core::StructureModelState& m = core::StructureModel();
  const int32_t scope = NameIndexPage().Layout.IdxScopeRcd;
  const std::string& scopeType = Cell(m.StrucTypes, scope);
  if (scopeType == "CEM") return true;
  const int32_t lot = core::FindStrucRcd(platform::UpperCase(GridCell(grid, row, c.Lot)), "LOT");
  const core::StrucRcd* lotRcd = Rcd(lot);
  if (!lotRcd) return false;
  const int32_t owner = lotRcd->OwnNo;
  if (scopeType == "BLK") return owner == scope;
  if (scopeType == "SEC") {
    // A lot may stand in a block of the section or in the section itself.
    const core::StrucRcd* ownerRcd = Rcd(owner);
    return owner == scope || (ownerRcd && ownerRcd->OwnNo == scope);
  }
  return true;
}

void LoadNameIndexGrid() {
  const core::TablesState& tables = core::Tables();
  NameIndexState& page = NameIndexPage();
  if (!tables.GrvGrid) return;
  core::TableGrid& grid = core::SelectTable().ReportGrid;
  // A find-next would walk rows that now stand elsewhere.
  core::EndFind(core::Finds().StoredFind);
  core::ClearHilite();  // its row index would name another row
  core::CopyGridTable(*tables.GrvGrid, grid, "ALL", 0);
  // The lines read "Last, First": they run by Last, then First, then the
  // lot, wherever the table keeps those columns.
  std::vector<core::SortLevel> levels;
  for (const int32_t c : {tables.GrvCols.Last, tables.GrvCols.First, tables.GrvCols.Lot})
    if (c > 0 && c < grid.Cols()) levels.push_back({c, false});
  core::SortGridRows(grid, levels);
  grid.Row = std::min(grid.FixedRows, grid.Rows() - 1);
  grid.TopRow = grid.Row;
  core::ShowGridChanges(grid);
  page.NameIndexGridLoaded = -1;
}

// --- layout steps -----------------------------------------------------------------

void ChooseIndexStart(NameIndexLayout& l) {
  l.IdxStart = l.IdxInsetTopLine <= 0 && l.IdxInsetLeftCol <= 0 && l.IdxInsetRightCol >= l.IdxColumns - 1
                   ? "BOT"
                   : "TOP";
}

void CountIndexHeaderLines(NameIndexLayout& l) {
  const int32_t n = l.IdxColumns, left = l.IdxInsetLeftCol, right = l.IdxInsetRightCol;
  // Without an inset every column starts with its header at the top.
  if (NoInset()) {
    l.IdxHeaderLines = 5 * n;
    return;
  }
  int32_t lines;
  if (l.IdxInsetTopLine > 0) {
    lines = 5 * n;
  } else if (left > 0) {
    lines = 5 * left;
    if (right < n - 1) lines += 5 * (n - right - 1);
  } else if (right >= n - 1) {
    l.IdxHeaderLines = 5 * (right - left + 1);
    return;
  } else {
    lines = 5 * (n - right - 1);
  }
  if (l.IdxInsetBottomLine < l.IdxLinesPerColumn - 5) lines += right - left + 1;
  l.IdxHeaderLines = lines;
}

void PlaceIndexLegend(NameIndexLayout& l) {
  const int32_t n = l.IdxColumns, p = l.IdxLinesPerColumn;
  l.IdxLegendCol = n - 1;
  l.IdxLegendLine = p - kLegendLines;
  l.LegendForced = false;
  if (NoInset() || l.IdxInsetRightCol + 1 < n || p - l.IdxInsetBottomLine - 4 >= 20) return;
  if (l.IdxInsetTopLine >= 20) {
    l.IdxLegendLine = l.IdxInsetTopLine - 15;  // above the inset
  } else if (l.IdxInsetLeftCol > 0) {
    l.IdxLegendCol = 0;  // the foot of the first column is clear of the inset
  } else {
    l.LegendForced = true;
  }
}

std::vector<IndexLine> FlowIndexLines(const NameIndexLayout& l, const core::TableGrid& grid) {
  std::vector<IndexLine> lines;
  if (l.IdxColumns <= 0 || l.IdxLinesPerColumn <= 0) return lines;
  LineFlow flow(l, lines);
  for (int32_t row = core::kFirstRecordRow; row < grid.Rows() && !flow.PastLastColumn(); ++row) {
    if (!NameInIndexScope(grid, row)) continue;
    while (!flow.Add(IndexLine::Kind::Name, row)) {
    }
  }
  // Blank lines are offered once each: those that find no room are dropped.
  const int32_t extra = std::clamp(core::Options().IdxExtraLines, 0, 32767);
  for (int32_t i = 0; i < extra && !flow.PastLastColumn(); ++i) flow.Add(IndexLine::Kind::Blank, 0);
  for (int32_t i = 0; i < 2 * l.IdxLinesPerColumn && !flow.PastLastColumn(); ++i)
    flow.Add(IndexLine::Kind::Blank, 0);
  return lines;
}

int32_t CountPlacedNames(const NameIndexLayout& l, int32_t names) {
  std::vector<IndexLine> lines;
  if (l.IdxColumns <= 0 || l.IdxLinesPerColumn <= 0) return 0;
  LineFlow flow(l, lines);
  for (int32_t i = 0; i < names && !flow.PastLastColumn(); ++i) {
    while (!flow.Add(IndexLine::Kind::Name, 0)) {
    }
  }
  return int32_t(std::count_if(lines.begin(), lines.end(),
                               [](const IndexLine& x) { return x.What == IndexLine::Kind::Name; }));
}

// --- texts --------------------------------------------------------------------------

std::string IndexGraveText(const std::string& grave) {
  std::string g = grave.substr(0, grave.find('-'));
  g.erase(std::remove(g.begin(), g.end(), '?'), g.end());
  return g + (grave.find('?') != std::string::npos ? "?" : " ");
}

std::string IndexTypePart(const core::TableGrid& grid, int32_t row) {
  const core::GrvColumns& c = core::Tables().GrvCols;
  const std::string& typ = GridCell(grid, row, c.Typ);
  if (typ == "C" || typ == "O" || typ == "R") return "(" + typ + ")";
  auto year = [](const std::string& date) { return date.size() > 4 ? date.substr(date.size() - 4) : date; };
  std::string y = year(GridCell(grid, row, c.DeathDate));
  if (y.empty() && core::Options().ShowBurialDateCol) y = year(GridCell(grid, row, c.BurialDate));
  return "(" + (y.empty() ? std::string("????") : y) + ")";
}

std::string IndexTitle(const NameIndexLayout& l) {
  std::string title = "NAME INDEX";
  if (!NoInset()) return title;
  const core::StructureModelState& m = core::StructureModel();
  const std::string& type = Cell(m.StrucTypes, l.IdxScopeRcd);
  if (type != "CEM" && type != "SEC" && type != "BLK") return title;
  const core::OptionsState& o = core::Options();
  title += " FOR " + platform::UpperCase(o.CemeteryName) + " " + o.SiteKind;
  if (type == "SEC") title += " SECTION " + Cell(m.StrucIds, l.IdxScopeRcd);
  if (type == "BLK") title += " BLOCK " + Cell(m.StrucIds, l.IdxScopeRcd);
  return title;
}

// --- legend -----------------------------------------------------------------------

void DrawMarkerKey(float x, float y, const std::string& type, const std::string& caption) {
  platform::Surface* t = DrawTarget();
  if (!t) return;
  // The key's square stands to the right of its point, not centred on it.
  if (type == "SQMRK") DrawMarkerSymbol(type, x + 6, y);
  else DrawMarkerSymbol(type, x, y);
  WriteAt(*t, x + 18, y, caption);
}

namespace {

// The text in lines no wider than width as the surface measures them: each
// line ends at the last space that fits, else where an address or a path
// parts (after "@", "/", "-" or "_", before "."), else after the last
// character that fits (one at least, so every turn takes some of the text).
// At least one line, "" for an empty text.
std::vector<std::string> WrapToWidth(const platform::Surface& t, const std::string& text, double width) {
  int64_t& calls = NameIndexPage().TextWidthCalls;
  std::vector<std::string> lines;
  std::string rest = text;
  while (!rest.empty()) {
    ++calls;
    if (t.TextWidth(rest) <= width) {
      lines.push_back(rest);
      break;
    }
    // The longest start that fits, found by halving (the width grows with
    // the length); rest itself is too wide.
    size_t lo = 0, hi = rest.size() - 1;
    while (lo < hi) {
      const size_t mid = (lo + hi + 1) / 2;
      ++calls;
      if (t.TextWidth(rest.substr(0, mid)) <= width) lo = mid;
      else hi = mid - 1;
    }
    const size_t fit = std::max<size_t>(lo, 1);
    size_t cut = fit, skip = 0;
    if (const size_t space = rest.rfind(' ', fit); space != std::string::npos && space > 0) {
      cut = space;
      skip = 1;
    } else {
      for (size_t p = fit; p > 0; --p) {
        const char before = rest[p - 1];
        if (rest[p] == '.' || before == '@' || before == '/' || before == '-' || before == '_') {
          cut = p;
          break;
        }
      }
    }
    std::string line = rest.substr(0, cut);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    rest.erase(0, cut + skip);
    while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// One text of the legend: at the box's left edge or indented by a quarter
// of the column, from its line on (or below the text before it, which may
// take more than one line). A contact (from the options, of any length)
// wraps; the legend's own texts stay on their line.
struct LegendText {
  bool indented = false;
  int line = 0;
  std::string text;
  bool contact = false;
};

}  // namespace

void DrawIndexLegend(const NameIndexLayout& l, float x, float y) {
  platform::Surface* t = DrawTarget();
  if (!t) return;
  const core::OptionsState& o = core::Options();
  const float lh = l.IdxLineHeight, cw = l.IdxColumnWidth;
  // The white box blanks whatever lies below it.
  t->SetDrawWidth(2);
  t->SetFillColor(kWhite);
  t->SetFillStyle(kSolidFill);
  t->SetDrawStyle(kInsideSolidDraw);
  t->Line(x, y, x + cw, y + kLegendLines * lh, platform::LineForm::Box, kBlack);
  t->SetFillColor(kBlack);
  t->SetFillStyle(kTransparentFill);
  t->SetDrawStyle(kSolidDraw);
  t->SetDrawWidth(1);
  t->SetForeColor(kBlack);

  const bool campground = Campground();
  std::vector<LegendText> texts;
  if (!campground) {
    texts.push_back({false, 1, o.NameIndexFormat == 1 ? "(TYP): R=Reserved" : "TYP: B=Buried  R=Reserved"});
    texts.push_back({true, 2, "O=Owner  C=Contact"});
    texts.push_back({true, 3, o.NameIndexFormat == 1 ? "Year or ???? = Buried" : "? = Just a guess"});
  }
  texts.push_back({false, 4, "For copies of this index, contact: "});
  texts.push_back({true, 5, core::GetConfigValue("SextonName"), true});
  texts.push_back({true, 6, "Phone: " + core::GetConfigValue("SextonPhone"), true});
  texts.push_back({true, 7, "Email: " + core::GetConfigValue("SextonEmail"), true});
  texts.push_back({false, 8, "To map your cemetery, contact:"});
  texts.push_back({true, 9, core::GetConfigValue("HelpName"), true});
  texts.push_back({true, 10, "Phone: " + core::GetConfigValue("HelpPhone"), true});
  texts.push_back({true, 11, "Email: " + core::GetConfigValue("HelpEmail"), true});
  const bool key = !NoInset() && !campground;
  // The texts end a line above the marker key, or a line above the box's foot.
  const int lastLine = key ? 12 : kLegendLines - 2;

  // Every text is shown whole, within the box: the largest text height (at
  // most the line height) at which each of the legend's own texts fits its
  // line and the contacts, wrapped, fit the lines there are. A family that
  // writes to the address on the sheet needs all of it.
  const float b = 0.25f * cw;
  float a = 0;
  std::vector<std::vector<std::string>> lines;
  float height = lh;
  for (int tries = 0; tries < 40; ++tries, height *= 0.9f) {
    SetTextHeight(height);
    ReleaseRotatedFont();
    a = float(t->TextWidth("22"));
    const double margin = a / 2;
    lines.clear();
    bool fits = true;
    int next = texts.front().line;
    for (const LegendText& e : texts) {
      const double room = cw - (e.indented ? b : a) - margin;
      if (e.contact) {
        lines.push_back(WrapToWidth(*t, e.text, room));
      } else {
        lines.push_back({e.text});
        fits = fits && t->TextWidth(e.text) <= room;
      }
      next = std::max(next, e.line) + int(lines.back().size());
    }
    if ((fits && next - 1 <= lastLine) || t->FontSize() < 2) break;
  }
  int n = texts.front().line;
  for (size_t i = 0; i < texts.size() && i < lines.size(); ++i) {
    n = std::max(n, texts[i].line);
    for (const std::string& s : lines[i]) WriteAt(*t, x + (texts[i].indented ? b : a), y + float(n++) * lh, s);
  }
  if (!key) return;
  const float y1 = y + 14 * lh, y2 = y + 17 * lh;
  DrawMarkerKey(x + a, y1, "STONE", "Stone");
  DrawMarkerKey(x + a + 0.33f * cw, y1, "PLAQ", "Vet Plaq");
  DrawMarkerKey(x + a + 0.66f * cw, y1, "MONU", "Mnumnt");
  DrawMarkerKey(x + a, y2, "TREE", "Tree");
  DrawMarkerKey(x + a + 0.33f * cw, y2, "LMARKR", "Marker");
  DrawMarkerKey(x + a + 0.66f * cw, y2, "SQMRK", "Marker");
}

// --- the page -----------------------------------------------------------------------

void DrawNameIndex(int32_t record, float x, float y) {
  platform::Surface* t = DrawTarget();
  if (!t) return;
  const DrawingState& d = Drawing();
  const DrawRequest& r = d.Request;
  NameIndexState& s = NameIndexPage();
  const NameIndexLayout& l = s.Layout;
  // Only the index preview lays the page out; drawn inside any other map
  // the record is a labelled box, and the select table is left alone.
  if (r.DimensionMode || r.Level == DetailLevel::Maps || r.MapEditActive || record != d.DrawTopRecord ||
      l.IdxColumns <= 0 || l.IdxLinesPerColumn <= 0 || !(l.IdxLineHeight > 0) || !(l.IdxColumnWidth > 0)) {
    DrawCollapsedBox(record, core::StructureModel().CurMap, x, y);
    return;
  }
  if (s.NameIndexGridLoaded == 0) LoadNameIndexGrid();

  SetTextHeight(l.IdxLineHeight);
  ReleaseRotatedFont();
  DrawIndexTitle(l, x, y);

  SetTextHeight(l.IdxLineHeight);
  ReleaseRotatedFont();
  t->SetDrawWidth(1);
  t->SetDrawStyle(kSolidDraw);
  t->SetFillStyle(kTransparentFill);
  t->SetForeColor(kBlack);
  t->SetFontBold(true);

  const core::TableGrid& grid = core::SelectTable().ReportGrid;
  const core::OptionsState& o = core::Options();
  LineTexts m;
  m.sample = o.NameIndexFormat == 1 ? "XXXXXXX" : Campground() ? "XXXX" : "XXXXXXXXX";
  m.anchor = Campground() ? "SITE" : "LOT/GRV";
  bool measured = false;
  const float cw = l.IdxColumnWidth, lh = l.IdxLineHeight;
  for (const IndexLine& line : PageLines()) {
    const float x0 = x + float(line.Col) * cw, y0 = y + float(line.Line + 4) * lh;
    // Each tile of a page draws only the lines it shows.
    if (!RecordInView(x0, y0, cw, lh)) continue;
    if (line.What == IndexLine::Kind::Header) {
      DrawHeaderLine(*t, l, x0, y0);
      continue;
    }
    t->Line(x0, y0, x0 + cw, y0 + lh, platform::LineForm::Box, kBlack);
    if (line.What == IndexLine::Kind::Blank || t->FontSize() < 2) continue;
    if (!measured) {
      m.sampleWidth = t->TextWidth(m.sample);
      m.anchorWidth = t->TextWidth(m.anchor);
      s.TextWidthCalls += 2;
      measured = true;
    }
    DrawNameLine(*t, l, m, grid, line.Row, x0, y0);
  }

  SetTextHeight(lh);
  ReleaseRotatedFont();
  DrawIndexLegend(l, x + float(l.IdxLegendCol) * cw, y + float(l.IdxLegendLine) * lh);
  if (!NoInset()) DrawInset(l);
}

}  // namespace render
