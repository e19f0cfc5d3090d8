/*
 * Draws a lot page's grave markers. WriteLotMarkers finds the lot's block through the structure
 * model and gets that block's markers from MarkersOf, which reads the marker file once and keeps
 * it in the build's LotParts cache. It passes each marker whose place lies within the lot's
 * rectangle to WriteMarkerIcon. WriteMarkerIcon maps the marker's place from inches onto the grave
 * grid's pixels and picks the icon by type. When the marker names an existing picture that has a
 * page name, it copies the picture and links the icon to the picture's display page.
 */
#include "web/logic/lot_markers.h"

#include "core/markerpics.h"
#include "core/numbers.h"
#include "core/strucmodel_state.h"
#include "platform/files.h"
#include "platform/text.h"
#include "web/logic/lot_parts_cache.h"
#include "web/logic/picture_copy.h"
#include "web/logic/site_build.h"

namespace web {

namespace pf = platform::files;

namespace {

const std::vector<BlockMarker>& MarkersOf(SiteBuild& b, int32_t blockRow, const std::string& blockId) {
  LotPartsCache& cache = LotParts(b);
  auto it = cache.markers.find(blockRow);
  if (it != cache.markers.end()) return it->second;
  // The cache entry is made before the file is read. A block whose file is missing or unreadable
  // is therefore kept as having no markers, and its file is not read again for the build's other
  // lots.
  std::vector<BlockMarker>& out = cache.markers[blockRow];
  std::vector<std::string> lines;
  if (const int err = core::ReadMarkerFile(blockId, lines)) {
    // A block without markers has no file; any other failure is worth a line.
    if (err != pf::kFileNotFound)
      b.report.Note("The marker file of block " + blockId + " could not be read (error " + std::to_string(err) +
                    " - " + pf::ErrorText(err) + "): its markers are not shown.");
    return out;
  }
  for (const std::string& line : lines) {
    if (platform::Trim(line).empty()) continue;
    const std::vector<std::string> f = core::SplitMarkerLine(line);
    BlockMarker mk;
    mk.type = platform::Trim(f[0]);
    mk.picname = platform::Trim(f[1]);
    // x and y, read with Val, decide whether a marker lies inside a lot. xcd and ycd, the
    // MarkerPlace reading of the same fields, decide where its icon is drawn.
    mk.x = core::Val(f[2]);
    mk.y = core::Val(f[3]);
    mk.xcd = core::MarkerPlace(f[2]);
    mk.ycd = core::MarkerPlace(f[3]);
    out.push_back(std::move(mk));
  }
  return out;
}

}  // namespace

std::string MarkerIconFile(const std::string& mrktyp) {
  static const struct {
    const char* type;
    const char* file;
  } kIcons[] = {{"PLAQ", "htmlplaque.png"}, {"STONE", "htmlstone.png"},     {"MONU", "htmlmonument.png"},
                {"SQMRK", "htmlsqmarker.png"}, {"TREE", "htmltree.png"}, {"LMARKR", "htmlmarker.png"}};
  const std::string upper = platform::UpperCase(mrktyp);
  // The match is on the upper-cased type, so "plaq" and "Plaq" both give htmlplaque.png.
  for (const auto& i : kIcons)
    if (upper == i.type) return i.file;
  return "";
}

void WriteLotMarkers(SiteBuild& b, WebPage& page, const LotPageLayout& layout, int32_t lotRow) {
  const core::StructureModelState& m = core::StructureModel();
  if (lotRow <= 0 || size_t(lotRow) >= m.StrucRcds.size()) return;
  const core::StrucRcd& lot = m.StrucRcds[size_t(lotRow)];
  const int32_t block = lot.OwnNo;
  if (block <= 0 || size_t(block) >= m.StrucIds.size()) return;
  const std::vector<BlockMarker>& markers = MarkersOf(b, block, m.StrucIds[size_t(block)]);
  if (markers.empty()) return;
  // A lot without width or height has no place on the grave grid to map
  // its markers onto.
  if (!(lot.XSize > 0) || !(lot.YSize > 0)) {
    // The test above is written as !(size > 0), so a NaN size is caught as well as a zero or
    // negative one.
    b.report.Note("Lot " + m.StrucIds[size_t(lotRow)] +
                  " has no width or no height: the markers of its block are not shown on its page.");
    return;
  }
  // The lot's rectangle, both edges included, in single precision as the
  // map's marker places are kept.
  const float x1 = lot.Xcoord, y1 = lot.Ycoord, x2 = lot.Xcoord + lot.XSize, y2 = lot.Ycoord + lot.YSize;
  for (const BlockMarker& mk : markers) {
    const float x = float(mk.x), y = float(mk.y);
    // Because both edges count, a marker on the shared edge of two lots is drawn on both lots'
    // pages.
    if (x1 <= x && x <= x2 && y1 <= y && y <= y2) WriteMarkerIcon(b, page, layout, lotRow, mk);
  }
}

void WriteMarkerIcon(SiteBuild& b, WebPage& page, const LotPageLayout& layout, int32_t lotRow,
                     const BlockMarker& mk) {
  const core::StructureModelState& m = core::StructureModel();
  if (lotRow <= 0 || size_t(lotRow) >= m.StrucRcds.size()) return;
  const core::StrucRcd& lot = m.StrucRcds[size_t(lotRow)];
  const std::string& lotId = m.StrucIds[size_t(lotRow)];
  if (!(lot.XSize > 0) || !(lot.YSize > 0)) return;
  // Inches from the lot's top-left corner, mapped onto the grave grid.
  const double dx = double(core::RoundHalfEven(double(mk.xcd) - lot.Xcoord));
  const double dy = double(core::RoundHalfEven(double(mk.ycd) - lot.Ycoord));
  const double across = double(layout.gridWidth), down = double(layout.gridCellHeight) * double(layout.gridRows);
  // Example: gridTop 70, gridRows 2 and cell height 46 give down = 92. With YSize 100 and dy 50,
  // the icon's top is floor(70 + 50 × 92 / 100) = 116. left is worked out the same way from
  // gridWidth and XSize.
  const long long top = core::FloorInt(layout.gridTop + dy * down / lot.YSize);
  const long long left = core::FloorInt(layout.gridLeft + dx * across / lot.XSize);

  std::string icon = MarkerIconFile(mk.type);
  if (icon.empty()) {
    LotPartsCache& cache = LotParts(b);
    // A bad type is reported only the first time its upper-cased spelling is seen in the build,
    // while every marker of that type still gets the generic icon.
    if (cache.badMarkerTypes.insert(platform::UpperCase(mk.type)).second)
      b.report.Note("Bad marker type: " + mk.type + " Lot: " + lotId + " (shown with the lot marker icon)");
    icon = "htmlmarker.png";
  }

  std::string open, tail;
  if (!mk.picname.empty()) {
    // The name comes from a file: it must name a picture of the picture
    // folder and nothing else.
    if (!core::PictureNameOk(mk.picname)) {
      b.report.Note("Marker picture name refused (lot " + lotId + "): " + mk.picname);
    } else {
      // PicDirSpelling gives the name as the picture folder spells it; when it gives none, the
      // marker's own spelling is tried.
      std::string name = PicDirSpelling(b.picListing, mk.picname);
      if (name.empty()) name = mk.picname;
      const std::string source = pf::JoinPath(b.picDir, name);
      const std::string pageName = SetPageName(b.picListing, name);
      // Without the source file or a page name, the icon is drawn with no link and no star, and
      // nothing is copied.
      if (pf::IsFile(source) && !pageName.empty()) {
        CopyPicIfChanged(b, source, pf::JoinPath(b.paths.picsDir, name));
        open = "<a href=" + QuoteText(HtmlText("../dsppics/" + UrlSegment(pageName))) + ">";
        tail = "<big><big>*</big></big></a>";
      }
    }
  }
  // With the default iconBase "15" the icon is 21 pixels wide.
  const int width = core::RoundHalfEven32(core::Val(layout.iconBase)) + 6;
  // Without its margin the paragraph's corner, and so the icon's, stands at
  // the place itself.
  page.Line("<p style=" +
            QuoteText("position:absolute;top:" + std::to_string(top) + ";left:" + std::to_string(left) +
                      ";margin:0;") +
            ">" +
            open + "<img" + HtmlAttr("src", "../misc/" + icon) + HtmlAttr("width", std::to_string(width)) + "></img>" +
            tail + "</p>");
}

}  // namespace web
