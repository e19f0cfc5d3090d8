/*
 * Draws a block's grave markers from its marker file's lines, finds the marker nearest a point for
 * hit tests, and makes a found marker the program-wide selection. Lines come through
 * MarkerLinesOf: outside a DrawingFileScope straight from core::KeptMarkerLines, inside one from
 * Drawing().DrawingFileCache keyed by the marker file path, so a drawing that reaches a block
 * again reuses its lines. DrawBlockMarkers splits lines cheaply with FieldsOf, while
 * FindNearestMarker uses core::SplitMarkerLine and turns each point by the block's rotation.
 * Nested scopes share the cache through a depth count, and closing the outermost one empties it.
 */
#include "render/markers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/markerpics.h"
#include "core/numbers.h"
#include "core/options_state.h"
#include "core/recordedits_state.h"
#include "core/startup_state.h"
#include "core/struccells.h"
#include "core/strucmodel_state.h"
#include "platform/files.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "render/drawing_state.h"
#include "render/rotation.h"

namespace render {
namespace {
namespace pf = platform::files;

constexpr unsigned kBlack = 0x000000, kRed = 0x0000FF, kBlue = 0xFF0000;
constexpr int kSolidFill = 0;
constexpr double kSearchRadius = 12;  // map units

// Row 0 is never a record; only rows from 1 up to below the size of StrucRcds are.
bool IsRow(int32_t row) { return row > 0 && static_cast<size_t>(row) < core::StructureModel().StrucRcds.size(); }
const std::string& IdOf(int32_t row) {
  // A static empty string, so the returned reference stays valid for rows out of range.
  static const std::string none;
  const auto& ids = core::StructureModel().StrucIds;
  return row > 0 && static_cast<size_t>(row) < ids.size() ? ids[size_t(row)] : none;
}

// Whole map units, halves to the even neighbour, within the 32-bit range.
int32_t Whole(double v) {
  // NaN gives 0; the first clamp bounds the value before rounding, the second keeps the result in
  // int32 range, so 5e9 ends as 2147483647, and 2.5 rounds to 2 but 3.5 to 4.
  if (std::isnan(v)) return 0;
  const double w = double(core::RoundHalfEven(std::clamp(v, -4e9, 4e9)));
  return static_cast<int32_t>(std::clamp(w, double(std::numeric_limits<int32_t>::min()),
                                         double(std::numeric_limits<int32_t>::max())));
}

// The fields of a marker line the map reads, where they lie in the line:
// kind, picture, x, y and picture reference, as SplitMarkerLine splits them
// (those a short line lacks are empty). A map reads every marker of every
// block at every drawing.
struct MarkerFields {
  std::string_view kind, picname, x, y, refpic;
};
// Example: "STONE,P1.JPG,10,20" gives kind STONE, picname P1.JPG, x "10", y "20" and an empty
// refpic; fields after the fifth are ignored.
MarkerFields FieldsOf(std::string_view line) {
  std::string_view f[5];
  size_t start = 0;
  for (std::string_view& field : f) {
    // A start past the end means the last field, one without a comma after it, was already taken.
    if (start > line.size()) break;
    const size_t comma = line.find(',', start);
    field = line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    start = comma == std::string_view::npos ? line.size() + 1 : comma + 1;
  }
  return {f[0], f[1], f[2], f[3], f[4]};
}

// Draws with a solid fill in the target's fill colour, then puts the
// target's fill style back.
template <class F>
void SolidFilled(platform::Surface& t, F&& draw) {
  // The previous fill style is put back after the draw, so a filled symbol does not leave later
  // drawing solid.
  const int style = t.FillStyle();
  t.SetFillStyle(kSolidFill);
  draw();
  t.SetFillStyle(style);
}

}  // namespace

void DrawMarkerSymbol(std::string_view kind, float mx, float my) {
  platform::Surface* target = DrawTarget();
  if (!target) return;
  platform::Surface& t = *target;
  if (kind == "TREE") {
    DrawRotatedCircle(mx, my, 10);
    DrawRotatedLine(mx, my - 10, mx, my + 10);
    DrawRotatedLine(mx - 10, my, mx + 10, my);
  } else if (kind == "MONU") {
    DrawRotatedBox(mx - 9, my - 18, mx + 9, my + 18);
    DrawRotatedArc(mx, my, 9, 9, 1, 0, 360);
  } else if (kind == "LMARKR") {
    SolidFilled(t, [&] { DrawRotatedArc(mx, my, 10, 10, 1, 0, 360); });
  } else if (kind == "SQMRK") {
    SolidFilled(t, [&] { DrawRotatedBox(mx - 6, my - 6, mx + 6, my + 6); });
  } else if (kind == "STONE" || kind == "PLAQ") {
    DrawRotatedBox(mx - 6, my - 12, mx + 6, my + 12);
    // A plaque is the stone's box with lines drawn inside it.
    if (kind == "PLAQ") {
      DrawRotatedLine(mx - 6, my - 12, mx, my + 12);
      DrawRotatedLine(mx + 6, my - 12, mx, my + 12);
      DrawRotatedLine(mx - 6, my - 4, mx + 6, my - 4);
      DrawRotatedLine(mx, my - 12, mx, my + 12);
    }
  }
}

DrawingFileScope::DrawingFileScope() { ++Drawing().DrawingFileCache.Depth; }

DrawingFileScope::~DrawingFileScope() {
  DrawingFiles& c = Drawing().DrawingFileCache;
  // Any depth at or below zero resets the whole cache, dropping kept marker lines and the picture
  // folder listing.
  if (--c.Depth <= 0) c = DrawingFiles();
}

void SetMarkerFileName(const std::string& blockId) { Drawing().MarkerFileName = core::MarkerIndexFile(blockId); }

std::shared_ptr<const std::vector<std::string>> MarkerLinesOf(const std::string& blockId) {
  // MarkerFileName is set before the name check, so it names the block's file even when the id is
  // rejected below.
  SetMarkerFileName(blockId);
  // The id becomes part of a file name: one that could leave the work
  // folder names no marker file.
  if (!pf::IsSafeName("mrk-" + blockId + ".TXT")) return nullptr;
  DrawingFiles& cache = Drawing().DrawingFileCache;
  if (cache.Depth <= 0) return core::KeptMarkerLines(blockId);
  const std::string& path = Drawing().MarkerFileName;
  auto it = cache.MarkerLines.find(path);
  // A null result is cached as well, so a block without a marker file is looked up only once per
  // scope.
  if (it == cache.MarkerLines.end()) it = cache.MarkerLines.emplace(path, core::KeptMarkerLines(blockId)).first;
  return it->second;
}

bool ReadMarkerLines(const std::string& blockId, std::vector<std::string>& lines) {
  lines.clear();
  const std::shared_ptr<const std::vector<std::string>> kept = MarkerLinesOf(blockId);
  if (!kept) return false;
  // The caller gets its own copy; the shared lines stay unchanged.
  lines = *kept;
  return true;
}

void DrawBlockMarkers(int32_t block, float x, float y) {
  const DrawRequest& r = Drawing().Request;
  if (r.WebMapMode) return;
  platform::Surface* t = r.Surface;
  // Block records only; the id lookup below relies on the row check.
  if (!t || !IsRow(block)) return;
  const std::shared_ptr<const std::vector<std::string>> lines = MarkerLinesOf(IdOf(block));
  if (!lines) return;
  const bool devMode = core::StartUpValues().DevMode != 0;
  for (const std::string& line : *lines) {
    const MarkerFields f = FieldsOf(line);
    const std::string_view kind = f.kind, picname = f.picname, refpic = f.refpic;
    // Marker places are offsets from the block's top-left corner (x, y).
    const float mx = x + float(core::MarkerPlace(f.x)), my = y + float(core::MarkerPlace(f.y));
    // Every marker starts from black: a marker never takes the colour the
    // pen had from whatever was drawn before it.
    t->SetForeColor(!r.PrintColors && !picname.empty() ? kRed : kBlack);
    t->SetDrawWidth(2);
    DrawMarkerSymbol(kind, mx, my);
    // Black again before the retake disc and reference text, which must not take the marker's red.
    t->SetForeColor(kBlack);
    if (refpic == "RETAKE") {
      if (r.PicRetakeLogic) SolidFilled(*t, [&] { DrawRotatedCircle(mx, my, 10); });
    } else if (!refpic.empty() && devMode) {
      SetTextHeight(12);
      DrawRotatedText(mx + 12, my, std::string(refpic), "CTR");
    }
    if (r.MarkerPicRings) DrawMarkerPicRing(picname, mx, my);
    t->SetDrawWidth(1);
  }
  // Also reached after an empty file, so the pen always ends black and 1 wide.
  t->SetForeColor(kBlack);
  t->SetDrawWidth(1);
}

void DrawMarkerPicRing(std::string_view picname, float x, float y) {
  platform::Surface* t = DrawTarget();
  if (!t) return;
  t->SetDrawWidth(5);
  t->SetForeColor(picname.empty() ? kBlue : kRed);
  DrawRotatedCircle(x, y, 14.4f);
  t->SetForeColor(kBlack);
  t->SetDrawWidth(1);
}

int32_t FindNearestMarker(float x, float y, HitResult& hit) {
  DrawingState& r = Drawing();
  const core::StructureModelState& g = core::StructureModel();
  const int32_t blk = g.CurBlk;
  const std::string blockId = IdOf(blk);
  // A block that is no record row gives null and so -99, and makes the StrucRcds index below
  // valid.
  const std::shared_ptr<const std::vector<std::string>> lines = IsRow(blk) ? MarkerLinesOf(blockId) : nullptr;
  if (!lines) return -99;
  const double angle = core::GetRotation(blk, r.RotationAngle, r.RotationCenter.x, r.RotationCenter.y);
  const core::StrucRcd none;
  // A default-constructed record takes the section's place when CurSec is no record row.
  const core::StrucRcd& sec = IsRow(g.CurSec) ? g.StrucRcds[size_t(g.CurSec)] : none;
  const core::StrucRcd& bk = g.StrucRcds[size_t(blk)];
  double best = 999999;
  const std::string* bestLine = nullptr;
  double bestX = 0, bestY = 0;
  for (const std::string& line : *lines) {
    if (platform::Trim(line).empty()) continue;
    const std::vector<std::string> f = core::SplitMarkerLine(line);
    float mx = float(core::Val(f[2])), my = float(core::Val(f[3]));
    if (angle != 0) {
      const MapPoint p = RotatePoint(mx, my, angle);
      mx = p.x;
      my = p.y;
    }
    // The map point is the turned marker offset plus the section's and the block's coordinates.
    const double cx = double(mx) + sec.Xcoord + bk.Xcoord, cy = double(my) + sec.Ycoord + bk.Ycoord;
    const double d = std::hypot(double(x) - cx, double(y) - cy);
    // Strict less-than keeps the first of equally near markers.
    if (d < best) {
      best = d;
      bestLine = &line;
      bestX = cx;
      bestY = cy;
    }
  }
  // Example: a best distance of exactly 12 is accepted, 12.4 gives -99; an accepted 11.5 returns
  // 12 through Whole.
  if (!bestLine || best > kSearchRadius) return -99;
  // Only the winning line is split again for its fields.
  const std::vector<std::string> f = core::SplitMarkerLine(*bestLine);
  hit.SelMrkTyp = f[0];
  hit.SelMrkPicname = f[1];
  hit.SelMrkXcd = core::MarkerPlace(f[2]);
  hit.SelMrkYcd = core::MarkerPlace(f[3]);
  hit.SelMrkRefpic = f[4];
  hit.SelMrkMapX = Whole(bestX);
  hit.SelMrkMapY = Whole(bestY);
  hit.SelMrkBlkid = blockId;
  return Whole(best);
}

void KeepSelectedMarker(const HitResult& hit) {
  core::SelectedMarker& s = core::RecordEdits().SelMrk;
  s.SelMrkTyp = hit.SelMrkTyp;
  s.SelMrkPicname = hit.SelMrkPicname;
  s.SelMrkRefpic = hit.SelMrkRefpic;
  s.SelMrkBlkid = hit.SelMrkBlkid;
  s.SelMrkXcd = hit.SelMrkXcd;
  s.SelMrkYcd = hit.SelMrkYcd;
  s.SelMrkMapX = hit.SelMrkMapX;
  s.SelMrkMapY = hit.SelMrkMapY;
}

int CollectDrawingPicSet(const std::string& key, std::vector<std::string>& collection) {
  DrawingFiles& cache = Drawing().DrawingFileCache;
  if (cache.Depth <= 0) return core::CollectPicSet(key, collection);
  // The picture folder is listed on first use within a scope and that listing serves every later
  // call until the scope closes.
  if (!cache.PicDirNames) cache.PicDirNames = core::SharedPicDirListing(core::Options().PicDir);
  return core::CollectPicSet(key, collection, *cache.PicDirNames);
}

}  // namespace render
