#include "web/logic/cemetery_map.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>

#include "core/numbers.h"
#include "core/struccells.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "render/drawing_state.h"
#include "render/drawmap.h"
#include "render/hittest.h"
#include "render/request.h"
#include "render/rotation.h"

namespace web {

namespace pf = platform::files;

namespace {

constexpr int32_t kDefaultMapWidth = 960;
constexpr int32_t kMaxMapWidth = 1500;
// Bumped when the map pictures or cemmap.htm change their form (the JPEG
// writer's settings among them): those recorded by an older program are
// then made again.
constexpr std::int64_t kMapPictureForm = 1;

const core::StrucRcd* Rcd(int32_t row) {
  const core::StructureModelState& m = core::StructureModel();
  return row > 0 && size_t(row) < m.StrucRcds.size() ? &m.StrucRcds[size_t(row)] : nullptr;
}

const std::string& Cell(const std::vector<std::string>& v, int32_t row) {
  static const std::string empty;
  return row >= 0 && size_t(row) < v.size() ? v[size_t(row)] : empty;
}

int32_t Owner(int32_t row) {
  const core::StrucRcd* r = Rcd(row);
  return r ? r->OwnNo : 0;
}

bool Finite(double v) { return std::isfinite(v); }

// The block's turn: its angle (0 unturned) and centre, read once a block.
struct Turn {
  double angle = 0;
  float cx = 0, cy = 0;
};

Turn TurnOf(int32_t blk) {
  Turn t;
  core::GetRotation(blk, t.angle, t.cx, t.cy);
  if (!Finite(t.angle)) t.angle = 0;
  return t;
}

// A corner of a lot in its block's frame in pixels: turned about the
// block's centre (whole inches), moved by the block's and the section's
// offsets, rounded, then scaled.
std::array<int32_t, 2> CornerPixels(float x, float y, const Turn& turn, double offX, double offY, double scale) {
  render::PushRotation(turn.angle, turn.cx, turn.cy);
  const render::MapPoint p = render::RotatePoint(x, y, turn.angle);
  render::PopRotation();
  const double px = double(core::RoundHalfEven(std::clamp(double(p.x) + offX, -4e12, 4e12)));
  const double py = double(core::RoundHalfEven(std::clamp(double(p.y) + offY, -4e12, 4e12)));
  return {MapPixel(scale * px), MapPixel(scale * py)};
}

// An area line, put together in one buffer: a page holds thousands.
std::string AreaLine(const char* shape, const int32_t* coords, size_t count, const std::string& target) {
  std::string s;
  s.reserve(64 + 12 * count + target.size());
  s += "<area shape=\"";
  s += shape;
  s += "\" coords=\"";
  for (size_t k = 0; k < count; ++k) {
    if (k) s += ',';
    char digits[16];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, coords[k]);
    s.append(digits, r.ptr);
  }
  s += "\" href=\"";
  for (char c : target) {
    switch (c) {
      case '&': s += "&amp;"; break;
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '"': s += "&quot;"; break;
      default: s += c;
    }
  }
  s += "\">";
  return s;
}

// A lot page's name in a link: as it stands when it holds only letters,
// digits and "-._~" (nearly always), else percent-encoded.
std::string PageSegment(const std::string& page) {
  for (char ch : page) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
          c == '_' || c == '~'))
      return UrlSegment(page);
  }
  return page;
}

// The href of a lot's page from the site folder ("lots/") or from the lots
// folder (""); the notice page for a lot outside the range or with an id no
// file may be named after.
std::string LotTarget(const SiteBuild& b, bool allLots, const std::string& id, const std::string& folder,
                      const std::string& warn) {
  const std::string page = LotPageName(id);
  if (page.empty() || !(allLots || IsLotInRange(b.settings, id))) return warn;
  return folder + PageSegment(page);
}

bool AllLots(const SiteBuild& b) { return platform::UpperCase(platform::Trim(b.settings.firstLot)) == "ALL"; }

// The digest of a map picture: its form and its pixels.
std::string MapPictureDigestOf(const QImage& image) {
  PageDigest d("map picture");
  d.Add(kMapPictureForm);
  d.Add(std::int64_t(kMapJpegQuality));
  d.Add(std::int64_t(image.width()));
  d.Add(std::int64_t(image.height()));
  d.Add(std::int64_t(image.format()));
  d.Add(std::int64_t(image.bytesPerLine()));
  d.Add(std::string_view(reinterpret_cast<const char*>(image.constBits()), size_t(image.sizeInBytes())));
  return d.Hex();
}

// The same, taken from the last picture of that name drawn in this run
// when the new one has the very same pixels (as it has after most
// changes): megabytes compared cost far less than megabytes hashed. The
// digest depends on nothing but the pixels and the form, so a picture
// kept from any earlier build, of any database, serves.
std::string MapPictureDigest(const std::string& name, const QImage& image) {
  struct Drawn {
    QImage image;  // a copy of the pixels, apart from the surface that drew them
    std::string digest;
  };
  static std::map<std::string, Drawn> last;
  auto same = [&image](const QImage& kept) {
    return !kept.isNull() && kept.width() == image.width() && kept.height() == image.height() &&
           kept.format() == image.format() && kept.bytesPerLine() == image.bytesPerLine() &&
           kept.sizeInBytes() == image.sizeInBytes() &&
           std::memcmp(kept.constBits(), image.constBits(), size_t(image.sizeInBytes())) == 0;
  };
  Drawn& kept = last[name];
  if (!same(kept.image)) {
    kept.image = image.copy();
    kept.digest = MapPictureDigestOf(image);
  }
  return kept.digest;
}

// Draws the cemetery at a level into a canvas shown width pixels wide and
// stages it as a JPEG; false when nothing could be staged.
bool StageMapPicture(SiteBuild& b, const CemeteryMapCache& c, int32_t shownWidth, const std::string& level,
                     const std::string& options, const std::string& name) {
  const CanvasSize size = MapCanvasSize(shownWidth, c.xSize, c.ySize);
  if (size.capped)
    b.report.Note("The map picture " + name + " would be larger than " + std::to_string(kMapCanvasLimit) +
                  " pixels a side: it is drawn at " + std::to_string(size.width) + " x " +
                  std::to_string(size.height) + " pixels.");
  platform::ImageSurface surface(size.width, size.height);
  render::DrawRequest request(surface, level, options);
  request.WebMapMode = true;
  render::DrawMap(request, 0, 0, c.xSize, c.ySize, c.cemetery);
  // What the drawing reads is spread over the whole program: the picture
  // is told by its pixels, and only its encoding is spared when they are
  // the ones the server has.
  const QImage& image = surface.Image();
  const std::string digest = MapPictureDigest(name, image);
  if (PageStillSent(b, name, digest)) return true;
  std::string bytes, error;
  if (!EncodeJpeg(image, kMapJpegQuality, bytes, error)) {
    b.report.Error("The map picture " + name + " could not be made: " + error);
    return false;
  }
  if (!StageFile(b, pf::JoinPath(b.paths.rootDir, name), bytes)) return false;
  RecordPage(b, name, digest);
  return true;
}

bool Yield(SiteBuild& b) { return b.progress && b.progress(BuildProgressText(b)); }

}  // namespace

int32_t MapPixel(double v) {
  if (std::isnan(v)) return 0;
  const double f = std::floor(v);
  return int32_t(std::clamp(f, double(std::numeric_limits<int32_t>::min()),
                            double(std::numeric_limits<int32_t>::max())));
}

int32_t CemeteryOfLot(int32_t lotRow) {
  const core::StructureModelState& m = core::StructureModel();
  if (Cell(m.StrucTypes, lotRow) != "LOT") return 0;
  const int32_t cem = Owner(Owner(Owner(lotRow)));
  return Cell(m.StrucTypes, cem) == "CEM" ? cem : 0;
}

CemeteryMapCache& CemeteryMap(SiteBuild& b) {
  if (b.cemeteryMap) return *b.cemeteryMap;
  b.cemeteryMap = std::make_shared<CemeteryMapCache>();
  CemeteryMapCache& c = *b.cemeteryMap;
  const core::StructureModelState& m = core::StructureModel();
  // The cemetery the program opens on; a map without a CEM "1" keeps to
  // the current one.
  int32_t cem = core::FindStrucRcd("1", "CEM");
  if (Cell(m.StrucTypes, cem) != "CEM") cem = m.CurCem;
  const core::StrucRcd* r = Rcd(cem);
  if (r && Cell(m.StrucTypes, cem) == "CEM" && Finite(r->XSize) && Finite(r->YSize) && r->XSize > 0 &&
      r->YSize > 0) {
    c.cemetery = cem;
    c.xSize = r->XSize;
    c.ySize = r->YSize;
    b.smallMapHeight = SmallMapHeightOf(b.smallMapWidth, c.xSize, c.ySize);
  }
  for (int32_t row = core::kFirstRecordRow; size_t(row) < m.StrucTypes.size(); ++row) {
    if (m.StrucTypes[size_t(row)] != "LOT" || (c.cemetery > 0 && CemeteryOfLot(row) == c.cemetery)) continue;
    if (c.otherLots++ == 0) c.firstOtherLot = Cell(m.StrucIds, row);
  }
  if (c.otherLots > 0)
    c.otherLotsLine = "Lots outside cemetery " + (c.cemetery > 0 ? Cell(m.StrucIds, c.cemetery) : std::string("1")) +
                      " have no place on the cemetery map and no CEMETERY box: " + std::to_string(c.otherLots) +
                      " (the first: " + c.firstOtherLot + ").";
  return c;
}

int32_t CemMapWidthOf(SiteBuild& b) {
  const double typed = core::Val(b.settings.cemeteryWidth);
  const int32_t w = Finite(typed) ? core::RoundHalfEven32(typed) : 0;
  if (w <= 0) {
    b.report.Note("Cemetery Width \"" + b.settings.cemeteryWidth + "\" is no width above 0: " +
                  std::to_string(kDefaultMapWidth) + " is used.");
    return kDefaultMapWidth;
  }
  if (w > kMaxMapWidth) {
    platform::MsgBox("Cemetery width can not exceed 1500 - 1500 will be used.");
    return kMaxMapWidth;
  }
  return w;
}

CanvasSize MapCanvasSize(int32_t shownWidth, float xSize, float ySize) {
  CanvasSize s;
  // A picture box of W x 18 twips at 15 twips a pixel.
  double w = std::max(1.0, double(shownWidth) * 18.0 / 15.0);
  double h = xSize > 0 && Finite(xSize) && Finite(ySize) ? w * double(ySize) / double(xSize) : w;
  if (!Finite(h) || h < 1) h = 1;
  const double limit = kMapCanvasLimit;
  if (w > limit || h > limit) {
    const double k = limit / std::max(w, h);
    w *= k;
    h *= k;
    s.capped = true;
  }
  s.width = std::clamp(int32_t(std::lround(w)), 1, kMapCanvasLimit);
  s.height = std::clamp(int32_t(std::lround(h)), 1, kMapCanvasLimit);
  return s;
}

std::string MapAreaLine(int32_t lotRow, double scale, const std::string& target, BlockTurns* turns) {
  const core::StructureModelState& m = core::StructureModel();
  if (Cell(m.StrucTypes, lotRow) != "LOT") return "";
  const int32_t blk = Owner(lotRow), sec = Owner(blk);
  const core::StrucRcd *L = Rcd(lotRow), *B = Rcd(blk), *S = Rcd(sec);
  if (!L || !B || !S) return "";
  Turn turn;
  if (turns) {
    auto [it, isNew] = turns->byBlock.try_emplace(blk);
    if (isNew) {
      const Turn t = TurnOf(blk);
      it->second = {t.angle, double(t.cx), double(t.cy)};
    }
    turn = {it->second[0], float(it->second[1]), float(it->second[2])};
  } else {
    turn = TurnOf(blk);
  }
  if (turn.angle != 0) {
    const double offX = double(B->Xcoord) + S->Xcoord, offY = double(B->Ycoord) + S->Ycoord;
    const float x = L->Xcoord, y = L->Ycoord, r = L->Xcoord + L->XSize, d = L->Ycoord + L->YSize;
    int32_t coords[8];
    const float corners[4][2] = {{x, y}, {r, y}, {r, d}, {x, d}};
    for (int k = 0; k < 4; ++k) {
      const std::array<int32_t, 2> p = CornerPixels(corners[k][0], corners[k][1], turn, offX, offY, scale);
      coords[2 * k] = p[0];
      coords[2 * k + 1] = p[1];
    }
    return AreaLine("poly", coords, 8, target);
  }
  const double ox = double(core::RoundHalfEven(std::clamp(double(B->Xcoord) + L->Xcoord + S->Xcoord, -4e12, 4e12)));
  const double oy = double(core::RoundHalfEven(std::clamp(double(B->Ycoord) + L->Ycoord + S->Ycoord, -4e12, 4e12)));
  const int32_t coords[4] = {MapPixel(scale * ox), MapPixel(scale * oy), MapPixel((double(L->XSize) + ox) * scale),
                             MapPixel((double(L->YSize) + oy) * scale)};
  return AreaLine("rect", coords, 4, target);
}

CellGrid CemeteryBoxGrid(float cemWidth, float cemHeight, float windowWidth, float windowHeight,
                         int32_t smallMapWidth, int32_t smallMapHeight) {
  CellGrid g;
  const int32_t w = std::max(1, smallMapWidth), h = std::max(1, smallMapHeight);
  // A window without a size gives one cell across; each cell is at least
  // a pixel of the small map.
  auto count = [](double cem, double window, int32_t pixels) {
    const double n = cem * 1.5 / window;
    if (!(window > 0) || !Finite(n)) return 1;
    return std::clamp(core::RoundHalfEven32(n), 1, pixels);
  };
  g.columns = count(cemWidth, windowWidth, w);
  g.rows = count(cemHeight, windowHeight, h);
  g.cellWidth = std::max(1, core::RoundHalfEven32(double(w) / g.columns));
  g.cellHeight = std::max(1, core::RoundHalfEven32(double(h) / g.rows));
  return g;
}

bool EncodeJpeg(const QImage& image, int quality, std::string& bytes, std::string& error) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  if (image.isNull() || !writer.write(image)) {
    error = image.isNull() ? std::string("no picture was drawn") : writer.errorString().toStdString();
    return false;
  }
  bytes.assign(data.constData(), size_t(data.size()));
  return true;
}

void WriteMapAreas(SiteBuild& b, WebPage& page, double scale) {
  const CemeteryMapCache& c = CemeteryMap(b);
  BlockTurns turns;
  const bool all = AllLots(b);
  for (const LotEntry& lot : b.lots) {
    if (c.cemetery <= 0 || CemeteryOfLot(lot.row) != c.cemetery) continue;  // counted in the report line
    std::string line = MapAreaLine(lot.row, scale, LotTarget(b, all, lot.id, "lots/", "warn.htm"), &turns);
    if (!line.empty()) page.Line(std::move(line));
  }
}

void WriteCemMapPage(SiteBuild& b) {
  CemeteryMapCache& c = CemeteryMap(b);
  if (c.cemetery <= 0) {
    b.report.Error("The map has no cemetery 1 with a width and a height above 0: no cemetery map was made.");
    return;
  }
  if (!c.otherLotsLine.empty()) b.report.Note(c.otherLotsLine);
  const int32_t width = CemMapWidthOf(b);

  // The large map, then the small one; the window is served between them.
  StageMapPicture(b, c, width, "grv", "sel", "cemmap.jpg");
  if (Yield(b)) return;
  StageMapPicture(b, c, b.areaMapWidth, "blk", "xxx", "cemmaplot.jpg");
  if (Yield(b)) return;

  const double scale = double(width) / double(c.xSize);
  WebPage page;
  WritePageHeader(page, 2, b.frame);
  WriteTopMenu(page, 2, b.frame);
  WriteMenuCell(page, "Help", "misc/helpcem.htm", 2);
  WriteMenuCell(page, "Name List", "index.htm", 2);
  EndTopMenu(page);
  page.Line("<div><center>");
  page.Line("<br /><p><center>");
  page.Line("     <table" + HtmlAttr("cellspacing", "0") + HtmlAttr("cellpadding", "4") + HtmlAttr("border", "6") +
            " >");
  page.Line("<tr><td>");
  page.Line("<img" + HtmlAttr("border", "0") + HtmlAttr("src", "cemmap.jpg") +
            HtmlAttr("width", std::to_string(width)) + HtmlAttr("usemap", "#blkmap") + "></img>");
  page.Line("<map" + HtmlAttr("name", "blkmap") + ">");
  WriteMapAreas(b, page, scale);
  page.Line("</map>");
  page.Line("</td></tr></table>");
  page.Line("</center></p>");
  page.Line("</div>");
  page.Line("</body>");
  page.Line("</html>");
  // The page is told by its bytes, which are made whole anyway.
  PageDigest d("cemmap.htm");
  d.Add(page.Bytes());
  const std::string digest = d.Hex();
  if (PageStillSent(b, "cemmap.htm", digest)) return;
  if (StagePage(b, pf::JoinPath(b.paths.rootDir, "cemmap.htm"), page)) RecordPage(b, "cemmap.htm", digest);
}

void WriteCemeteryBox(SiteBuild& b, WebPage& page, const LotPageLayout& layout, int32_t lotRow) {
  CemeteryMapCache& c = CemeteryMap(b);
  if (c.cemetery <= 0) return;
  if (CemeteryOfLot(lotRow) != c.cemetery) {
    if (!c.otherLotsLine.empty()) b.report.Note(c.otherLotsLine);
    return;
  }
  const std::pair<float, float> key{Finite(layout.windowWidth) ? layout.windowWidth : 0.0f,
                                    Finite(layout.windowHeight) ? layout.windowHeight : 0.0f};
  auto found = c.boxAreas.find(key);
  if (found == c.boxAreas.end()) {
    const CellGrid g =
        CemeteryBoxGrid(c.xSize, c.ySize, key.first, key.second, b.smallMapWidth, b.smallMapHeight);
    std::vector<std::string> lines;
    lines.reserve(size_t(g.columns) * size_t(g.rows));
    // The hit test counts the lots of the current cemetery and leaves its
    // traces in the drawing state and the lot grave layout: all put back.
    core::StructureModelState& m = core::StructureModel();
    render::DrawingState& d = render::Drawing();
    const int32_t curCem = m.CurCem;
    const core::LotGraveLayout graveGrid = m.LotGraveGrid;
    const int32_t lineHeight = m.GraveNameLineHeight;
    const core::LotGraveIds graves = m.LotGraves;
    const double angle = d.RotationAngle;
    const render::MapPoint centre = d.RotationCenter;
    m.CurCem = c.cemetery;
    render::HitResult& hit = c.hit;
    const bool all = AllLots(b);
    const double sw = std::max(1, b.smallMapWidth), sh = std::max(1, b.smallMapHeight);
    for (int32_t i = 1; i <= g.columns; ++i)
      for (int32_t j = 1; j <= g.rows; ++j) {
        const double x = g.cellWidth * (i - 0.5) * c.xSize / sw;
        const double y = g.cellHeight * (j - 0.5) * c.ySize / sh;
        const int32_t lot = render::FindLotAtPoint(c.cemetery, 0, float(x), float(y), hit);
        if (lot <= 0) {
          b.report.Note("A cell of the CEMETERY box has no lot of cemetery " + Cell(m.StrucIds, c.cemetery) +
                        " under it: it links nowhere.");
          continue;
        }
        const int32_t coords[4] = {g.cellWidth * (i - 1), g.cellHeight * (j - 1), i * g.cellWidth, g.cellHeight * j};
        lines.push_back(AreaLine("rect", coords, 4, LotTarget(b, all, Cell(m.StrucIds, lot), "", "../warn.htm")));
      }
    m.CurCem = curCem;
    m.LotGraveGrid = graveGrid;
    m.GraveNameLineHeight = lineHeight;
    m.LotGraves = graves;
    d.RotationAngle = angle;
    d.RotationCenter = centre;
    found = c.boxAreas.emplace(key, std::move(lines)).first;
  }
  page.Line("<img id=arealots style=position:absolute;top:" + std::to_string(layout.cemMapTop) +
            ";left:" + std::to_string(layout.cemMapLeft) + ";" + HtmlAttr("border", std::to_string(layout.mapBorder)) +
            HtmlAttr("src", "../cemmaplot.jpg") + HtmlAttr("usemap", "#cbxmap") +
            HtmlAttr("width", std::to_string(b.smallMapWidth)) +
            HtmlAttr("height", std::to_string(b.smallMapHeight)) + "></img>");
  page.Line("<map" + HtmlAttr("name", "cbxmap") + ">");
  for (const std::string& line : found->second) page.Line(line);
  page.Line("</map>");
}

}  // namespace web
