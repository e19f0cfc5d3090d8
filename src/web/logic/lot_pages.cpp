/*
 * Writes one lot's page of the site: a grid of its graves with up to three burials each, the lot
 * header, and the marker, AREA LOTS and CEMETERY map parts. WriteLotPage drives the work. It skips
 * lots whose id names no file or belongs to an earlier LOT row, then loads the lot's graves with
 * core::LoadLotGraves and sizes the page with ComputeLotPageLayout. It assigns burials to graves
 * with CollectGraveCells and stages the burials' pictures. Finally it writes the grid through
 * WriteGraveCell and calls whichever of b.writers are set. LotPagesState lives on the SiteBuild,
 * is made on first use, and holds the id index that all lot pages of one build share.
 */
#include "web/logic/lot_pages.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/graveranges.h"
#include "core/markerpics.h"
#include "core/numbers.h"
#include "core/recordchecks_state.h"
#include "core/searchset.h"
#include "core/strucmodel_state.h"
#include "core/structypes.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/files.h"
#include "platform/text.h"
#include "web/logic/picture_copy.h"

namespace web {

namespace pf = platform::files;

// What the lot pages of one build share: the pictures already staged and
// the first LOT row of each id.
struct LotPagesState {
  // Maps each upper-cased lot id to the lowest LOT row carrying it. It is filled once, on the
  // first FirstRowOfId call, while indexed is false.
  std::unordered_map<std::string, int32_t> firstRowOfId;
  bool indexed = false;
};

namespace {

constexpr int kShownBurials = 3;
constexpr const char* kStar = "<big><big>*</big></big>";

LotPagesState& StateOf(SiteBuild& b) {
  if (!b.lotPagesState) b.lotPagesState = std::make_shared<LotPagesState>();
  return *b.lotPagesState;
}

// Row 0 and rows past the model give nullptr, so callers test the result before use.
const core::StrucRcd* Rcd(int32_t row) {
  const core::StructureModelState& m = core::StructureModel();
  return row > 0 && size_t(row) < m.StrucRcds.size() ? &m.StrucRcds[size_t(row)] : nullptr;
}

const std::string& IdOf(int32_t row) {
  // Rows out of range get this empty string, which lets the function return a reference in every
  // case.
  static const std::string none;
  const core::StructureModelState& m = core::StructureModel();
  return row > 0 && size_t(row) < m.StrucIds.size() ? m.StrucIds[size_t(row)] : none;
}

// Rounds half to even, then clamps to ±1,000,000,000 before narrowing, so a huge size cannot
// overflow int32: 2.5 gives 2 and 3.5 gives 4.
int32_t Whole(float v) { return int32_t(std::clamp(core::RoundHalfEven(v), -1000000000LL, 1000000000LL)); }

core::CellText Cell(const core::TableGrid& g, int32_t row, int32_t col) {
  // Row or column 0 and anything past the grid read as an empty cell.
  if (row > 0 && row < g.Rows() && col > 0 && col < g.Cols()) return g.Text(row, col);
  return {};
}

std::string StarHref(const std::string& firstFile) {
  // An empty page name yields an empty href, which callers treat as "no link".
  const std::string page = PicPageName(firstFile);
  return page.empty() ? std::string() : "../dsppics/" + UrlSegment(page);
}

// The first LOT row of the lot's id; the build's later ones with that id
// get no page of their own.
int32_t FirstRowOfId(SiteBuild& b, int32_t lotRow) {
  LotPagesState& st = StateOf(b);
  if (!st.indexed) {
    const core::StructureModelState& m = core::StructureModel();
    for (int32_t r = core::kFirstRecordRow; size_t(r) < m.StrucTypes.size(); ++r)
      if (m.StrucTypes[size_t(r)] == "LOT") st.firstRowOfId.emplace(platform::UpperCase(IdOf(r)), r);
    st.indexed = true;
  }
  const auto it = st.firstRowOfId.find(platform::UpperCase(IdOf(lotRow)));
  // A row whose id is not in the index, such as a row that is not a LOT, counts as its own first
  // row.
  return it == st.firstRowOfId.end() ? lotRow : it->second;
}

std::string AbsoluteTop(int top, int left) {
  return " style=position:absolute;top:" + std::to_string(top) + ";left:" + std::to_string(left) + ";";
}

void WriteLabelBox(WebPage& page, int top, int left, const std::string& text) {
  page.Line(" <table " + AbsoluteTop(top, left) + HtmlAttr("cellpadding", "0") + HtmlAttr("border", "1") +
            HtmlAttr("cellspacing", "0") + " >");
  page.Line("<tr><td>");
  page.Line("<b>" + text + "</b>");
  page.Line("</td></tr></table>");
}

}  // namespace

LotGridShape LotTypeShape(int32_t lotRow) {
  LotGridShape s;
  const core::StrucRcd* lot = Rcd(lotRow);
  // A lot's FirstMbr is read as its lot type, whose width and height give the grave columns and
  // rows.
  const core::StrucRcd* type = lot ? Rcd(lot->FirstMbr) : nullptr;
  if (!type) return s;
  s.typeCols = std::max(Whole(type->XSize), 0);
  s.typeRows = std::max(Whole(type->YSize), 0);
  // Each side is capped at kLotGraveSlots on its own, so cols × rows may still exceed the slots;
  // CollectGraveCells leaves those extra cells without grave ids.
  s.cols = std::min(s.typeCols, core::kLotGraveSlots);
  s.rows = std::min(s.typeRows, core::kLotGraveSlots);
  return s;
}

LotPageLayout ComputeLotPageLayout(const SiteBuild& b, int32_t lotRow) {
  LotPageLayout l;
  l.topMargin = b.topMargin;
  l.labelHeight = b.labelHeight;
  l.mapBorder = b.mapBorder;
  l.areaMapWidth = b.areaMapWidth;
  l.areaMapHeight = b.areaMapHeight;
  l.iconBase = b.iconBase;
  l.gridTop = l.topMargin + 30;
  l.gridLeft = 40;
  l.gridCellWidth = 200;
  l.gridCellHeight = 46;
  const LotGridShape shape = LotTypeShape(lotRow);
  l.gridCols = shape.cols;
  l.gridRows = shape.rows;
  l.gridWidth = l.gridCellWidth * l.gridCols;

  // The AREA LOTS window: 1000 inches wide (400 for a narrow lot), no wider
  // and no higher than the cemetery, in the map's shape.
  const core::StrucRcd* lot = Rcd(lotRow);
  const core::StrucRcd* cem = Rcd(core::StructureModel().CurCem);
  const float cemWidth = cem ? cem->XSize : 0, cemHeight = cem ? cem->YSize : 0;
  // Example: with a 200 × 360 map, a lot 30 wide starts at width 400. A cemetery of 300 × 450
  // narrows that to 300, giving height 540. Since 540 exceeds 450, the height becomes 450 and the
  // width 450 × 200 / 360 = 250, so areaScale is 0.8.
  float width = lot && lot->XSize < 50 ? 400.0f : 1000.0f;
  if (cemWidth > 0 && cemWidth < width) width = cemWidth;
  float height = width * float(l.areaMapHeight) / float(l.areaMapWidth);
  if (cemHeight > 0 && cemHeight < height) {
    height = cemHeight;
    width = height * float(l.areaMapWidth) / float(l.areaMapHeight);
  }
  l.windowWidth = width;
  l.windowHeight = height;
  // A zero width leaves the scale at 0 instead of dividing by it.
  l.areaScale = width > 0 ? float(l.areaMapWidth) / width : 0;

  // The area map sits 80 pixels right of the grid but never left of 440: a 2-column grid, 400
  // wide, puts it at 520.
  l.areaMapLeft = std::max(l.gridWidth + l.gridLeft + 80, 440);
  l.areaMapTop = l.gridTop;
  l.cemMapLeft = l.areaMapLeft + l.areaMapWidth + 40;
  l.cemMapTop = l.areaMapTop;
  return l;
}

std::vector<GraveCell> CollectGraveCells(int32_t lotRow, int32_t cells, std::vector<int32_t>* unplaced) {
  // There is one cell for every grid place; cells past kLotGraveSlots keep an empty grave id and
  // so never receive burials.
  std::vector<GraveCell> out(size_t(std::max(cells, 0)));
  const core::StructureModelState& m = core::StructureModel();
  // m.LotGraves is filled by core::LoadLotGraves, which WriteLotPage calls first; its slots count
  // from 1.
  for (int32_t k = 1; k <= cells && k <= core::kLotGraveSlots; ++k) out[size_t(k - 1)].graveId = m.LotGraves[size_t(k)];
  // The lot type's graves past those LoadLotGraves keeps (it cuts a type to
  // whole columns within the slots) still have their slot.
  const int32_t loaded = m.LotGraveGrid.Cols * m.LotGraveGrid.Rows;
  if (loaded < std::min(cells, core::kLotGraveSlots)) {
    const std::string list = core::GetLotGraveList(lotRow);
    for (int32_t k = std::max(loaded, 0) + 1; k <= cells && k <= core::kLotGraveSlots; ++k) {
      // The list holds a 4-character field for each grave, with the 2-character id starting at 4k
      // − 3: grave 2 reads characters 5 and 6.
      const size_t at = size_t(4 * k - 3);
      out[size_t(k - 1)].graveId = at < list.size() ? platform::Trim(list.substr(at, 2)) : std::string();
    }
  }

  const core::TablesState& t = core::Tables();
  const core::StrucRcd* lot = Rcd(lotRow);
  if (!t.GrvGrid || !lot) return out;
  const core::TableGrid& g = *t.GrvGrid;
  std::vector<int32_t> rows;
  int32_t node = lot->FirstBurial;
  // steps ends the walk after as many steps as there are nodes, so a chain that loops back cannot
  // run forever.
  for (size_t steps = 0; node > 0 && size_t(node) < m.BurialNodes.size() && steps < m.BurialNodes.size(); ++steps) {
    const int32_t row = m.BurialNodes[size_t(node)].GraveRow;
    if (row > 0 && row < g.Rows()) rows.push_back(row);
    node = m.BurialNodes[size_t(node)].NextNode;
  }
  // Sorting and removing duplicates makes a grave-table row reached by several nodes count once,
  // in table order.
  std::stable_sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (const int32_t row : rows) {
    const std::string typ = platform::UpperCase(platform::Trim(Cell(g, row, t.GrvCols.Typ)));
    const bool burial = typ == "B", owner = typ == "O" || typ == "R";
    if (!burial && !owner) continue;
    // ExpandGraveRange sets up the range that IsGraveInRange then tests, so it must run for each
    // row before the cell loop. A row whose range covers several graves goes into each of them.
    core::ExpandGraveRange(Cell(g, row, t.GrvCols.Grave), lotRow);
    bool placed = false;
    for (GraveCell& c : out) {
      if (c.graveId.empty() || !core::IsGraveInRange(c.graveId)) continue;
      placed = true;
      if (burial) c.burials.push_back(row);
      else c.owned = true;
    }
    // Only burials are reported as unplaced; an owner row matching no grave is dropped without a
    // note.
    if (burial && !placed && unplaced) unplaced->push_back(row);
  }
  return out;
}

std::string LotHeaderText(SiteBuild& b, const std::string& lotId) {
  const std::string id = HtmlText(lotId);
  const std::string plain = "<b>&nbsp&nbspLOT&nbsp&nbsp" + id + "&nbsp&nbsp</b>";
  // Without lot pictures, a published set, or a page for the set's first picture, the header is
  // plain text.
  if (!b.settings.doLotPics) return plain;
  const std::vector<std::string> set = PublishedPictureSet(b, "L" + lotId);
  const std::string href = set.empty() ? std::string() : StarHref(set.front());
  if (href.empty()) return plain;
  // Lot pictures are staged only when changed, unlike the burial pictures staged in WriteLotPage.
  for (const std::string& name : set) StagePictureOnce(b, name, /*onlyWhenChanged=*/true);
  return HtmlLink(href, "") + " <b>LOT&nbsp&nbsp" + id + kStar + "&nbsp&nbsp</b></a>";
}

void WriteGraveCell(WebPage& page, const GraveCell& cell, int width,
                    const std::unordered_map<int32_t, std::string>& starLinks) {
  const core::TablesState& t = core::Tables();
  page.Line("    <td>");
  // Every lot page has hundreds of these cells: their fixed parts are
  // written as they come out, the data escaped as always.
  page.Line("     <table cellspacing=\"0\" cellpadding=\"0\" border=\"0\" width=\"" + std::to_string(width) + "\" >");
  // Rows are written from a = 3 down to 1, so the first burial sits on the bottom row, which also
  // carries the grave id.
  for (int a = kShownBurials; a >= 1; --a) {
    const int32_t row = size_t(a) <= cell.burials.size() ? cell.burials[size_t(a - 1)] : 0;
    page.Line("     <tr>");
    const std::string id = a == 1 && !cell.graveId.empty() ? HtmlText(cell.graveId) : "&nbsp";
    page.Line("       <td  width=\"20\"><p>" + id + "</p></td>");
    std::string name = "&nbsp", year = "&nbsp";
    if (row > 0 && t.GrvGrid) {
      const core::TableGrid& g = *t.GrvGrid;
      // Last names are cut to 10 characters before the first name is added.
      const std::string last = Cell(g, row, t.GrvCols.Last).substr(0, 10);
      name = HtmlText(last + ", " + Cell(g, row, t.GrvCols.First));
      if (const auto it = starLinks.find(row); it != starLinks.end() && !it->second.empty())
        name = " " + HtmlLink(it->second, "") + name + kStar + "</a>";
      const std::string y = core::GetBurialYear(g, row);
      // A year that is empty or starts with "?" leaves the cell blank.
      if (!y.empty() && y[0] != '?') year = HtmlText(y);
    } else if (a == 2 && cell.burials.empty() && cell.owned) {
      // "---Reserved---" appears, in the middle row, only for an owned grave with no burials.
      name = "---Reserved---";
    }
    page.Line("          <td  width=\"120\"><p>" + name + "</p></td>");
    page.Line("          <td  width=\"40\"><p>" + year + "</p></td>");
    page.Line("        </tr>");
  }
  page.Line("     </table>");
  page.Line("   </td>");
}

void WriteLotPage(SiteBuild& b, int32_t lotRow) {
  const core::StructureModelState& m = core::StructureModel();
  const std::string lotId = IdOf(lotRow);
  const std::string file = LotPageName(lotId);
  if (file.empty()) {
    b.report.Note("Lot " + lotId + " can not name a page file: it has no lot page.");
    return;
  }
  // A later row whose id was already seen is reported and gets no page, so each id yields one
  // file.
  if (const int32_t first = FirstRowOfId(b, lotRow); first != lotRow) {
    b.report.Note("Lot " + lotId + " is in the map twice (structure rows " + std::to_string(first) + " and " +
                  std::to_string(lotRow) + "): its page shows the first.");
    return;
  }

  // 1. Layout, graves and the burials of each grave.
  core::LoadLotGraves(lotRow);
  // Layout and grave collection follow core::LoadLotGraves, whose loaded graves CollectGraveCells
  // reads.
  LotPageLayout layout = ComputeLotPageLayout(b, lotRow);
  const int32_t cells = layout.gridCols * layout.gridRows;
  // A lot type with more graves than slots is reported here; its extra graves do not appear on the
  // page.
  if (const LotGridShape shape = LotTypeShape(lotRow);
      int64_t(shape.typeCols) * shape.typeRows > core::kLotGraveSlots) {
    const core::StrucRcd* lot = Rcd(lotRow);
    b.report.Note("Lot type " + IdOf(lot ? lot->FirstMbr : 0) + " has " + std::to_string(shape.typeCols) + " x " +
                  std::to_string(shape.typeRows) + " graves: lot pages show graves 1 to " +
                  std::to_string(core::kLotGraveSlots) + " and leave the others out.");
  }
  const core::TablesState& t = core::Tables();
  std::vector<int32_t> unplaced;
  const std::vector<GraveCell> graves = CollectGraveCells(lotRow, cells, &unplaced);
  // unplaced can only hold rows when GrvGrid exists, because CollectGraveCells returns before
  // placing burials without it.
  for (const int32_t row : unplaced)
    b.report.Note("Lot " + lotId + ": the grave \"" + Cell(*t.GrvGrid, row, t.GrvCols.Grave) +
                  "\" of grave-table row " + std::to_string(row) +
                  " is no grave of the lot page: that burial is not on it.");

  // Every burial of a grave has its pictures copied (the name pages link
  // them), once a build; the cells show three.
  std::unordered_map<int32_t, std::string> starLinks;
  // starLinks maps each grave-table row to the link of its picture page, or to "" when it has
  // none.
  for (const GraveCell& cell : graves) {
    if (cell.burials.size() > size_t(kShownBurials))
      b.report.Note("Lot " + lotId + " grave " + cell.graveId + " holds " + std::to_string(cell.burials.size()) +
                    " burials: its page shows the first " + std::to_string(kShownBurials) + ".");
    for (const int32_t row : cell.burials) {
      if (starLinks.count(row) || !t.GrvGrid) continue;
      // The entry is made before any check, so a burial found in several cells is examined once,
      // even when it ends with no link.
      std::string& href = starLinks[row];
      const std::string burialId = platform::Trim(Cell(*t.GrvGrid, row, t.GrvCols.BurialId));
      if (burialId.empty()) continue;
      if (!core::PictureNameOk("OBT" + burialId + ".jpg")) {
        b.report.Note("Burial id " + burialId + " can not name a picture: its pictures are not published.");
        continue;
      }
      const std::vector<std::string> set = PublishedPictureSet(b, "OBT" + burialId);
      if (set.empty()) continue;
      href = StarHref(set.front());
      if (href.empty()) continue;
      // Burial pictures are staged with onlyWhenChanged false, unlike the lot pictures of the
      // header.
      for (const std::string& name : set) StagePictureOnce(b, name, /*onlyWhenChanged=*/false);
    }
  }

  WebPage page;
  // 3. Frame and menu.
  WritePageHeader(page, 3, b.frame);
  WriteTopMenu(page, 3, b.frame);
  // Menu captions are escaped text: the blanks around Help are no-break spaces.
  WriteMenuCell(page, "\xA0\xA0Help\xA0\xA0", "misc/helplot.htm", 3);
  WriteMenuCell(page, "Name List", "index.htm", 3);
  EndTopMenu(page);
  page.Line(" <div>");

  // 5-7. The grave grid: the top row shows the graves of the layout's last
  // row, so grave k = j + (c - 1) x Rows stands in grid row Rows - j + 1.
  page.Line(" <table " + AbsoluteTop(layout.gridTop, layout.gridLeft) + HtmlAttr("cellpadding", "0") +
            HtmlAttr("border", "6") + HtmlAttr("cellspacing", "0") +
            HtmlAttr("width", std::to_string(layout.gridWidth)) + " >");
  for (int32_t r = 1; r <= layout.gridRows; ++r) {
    page.Line("  <tr><p>");
    for (int32_t c = 1; c <= layout.gridCols; ++c) {
      // Example with 3 rows: column 1 shows graves 3, 2, 1 from top to bottom, and column 2 starts
      // with 6. graves holds cols × rows cells, so k always indexes within it.
      const int32_t k = c * layout.gridRows - r + 1;
      WriteGraveCell(page, graves[size_t(k - 1)], layout.gridCellWidth, starLinks);
    }
    page.Line("  </p></tr>");
  }
  page.Line(" </table>");

  // 8. The lot header box above the grid.
  const int labelTop = layout.gridTop - layout.labelHeight - 3;
  // With gridTop 70 and labelHeight 19, the header box's top is 48.
  page.Line(" <table " + AbsoluteTop(labelTop, layout.gridLeft) + HtmlAttr("cellpadding", "0") +
            HtmlAttr("border", "0") + HtmlAttr("cellspacing", "0") + " >");
  page.Line("<tr><td>");
  page.Line(LotHeaderText(b, lotId));
  page.Line("</td></tr></table>");

  // 9-12. Markers, the AREA LOTS map with its ground, the CEMETERY map.
  const PageWriters& w = b.writers;
  // Each writer is optional; a missing one leaves its part out of the page.
  if (w.lotMarkers) w.lotMarkers(b, page, layout, lotRow);
  page.Line("<img id=arealots" + AbsoluteTop(layout.areaMapTop, layout.areaMapLeft) +
            HtmlAttr("border", std::to_string(layout.mapBorder)) + HtmlAttr("src", "../misc/htmlblankpic.png") +
            HtmlAttr("height", std::to_string(layout.areaMapHeight)) +
            HtmlAttr("width", std::to_string(layout.areaMapWidth)) + "></img>");
  if (w.areaLots) w.areaLots(b, page, layout, lotRow);
  if (w.cemeteryBox) w.cemeteryBox(b, page, layout, lotRow);

  // 13. The AREA LOTS window framed on the CEMETERY map; its edges come
  // from the AREA LOTS writer.
  const core::StrucRcd* cem = Rcd(m.CurCem);
  // The frame needs the AREA LOTS writer, which fills the window edges, and a cemetery with a
  // positive width to scale by.
  if (w.areaLots && cem && cem->XSize > 0) {
    // Example: a smallMapWidth of 200 over a cemetery 1000 wide gives s = 0.2, so a window left
    // edge at 300 inches lands 60 pixels right of cemMapLeft; results are floored.
    const double s = double(b.smallMapWidth) / double(cem->XSize);
    auto cut = [](double v) { return std::to_string(int64_t(std::floor(v))); };
    page.Line("<img id=arealots" + std::string(" style=position:absolute;top:") +
              cut(s * layout.windowTop + layout.cemMapTop) + ";left:" + cut(s * layout.windowLeft + layout.cemMapLeft) +
              ";" + HtmlAttr("border", "3") + HtmlAttr("src", "../misc/htmlxpic.png") +
              HtmlAttr("width", cut(s * layout.windowWidth)) + HtmlAttr("height", cut(s * layout.windowHeight)) +
              "></img>");
  }

  // 14, 15. The map labels, level with the lot header.
  WriteLabelBox(page, labelTop, layout.areaMapLeft, "AREA LOTS");
  WriteLabelBox(page, labelTop, layout.cemMapLeft, "CEMETERY");
  page.Line(" </div>");
  page.Line("</body>");
  page.Line("</html>");
  // The count rises only when StagePage reports success.
  if (StagePage(b, pf::JoinPath(b.paths.lotsDir, file), page)) ++b.lotPageCount;
}

}  // namespace web
