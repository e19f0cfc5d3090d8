#include "render/labels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/numbers.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/struccells.h"
#include "core/strucmodel_state.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "render/cells.h"
#include "render/dimensions.h"
#include "render/drawing_state.h"
#include "render/drawmap.h"
#include "render/records.h"
#include "render/rotation.h"
#include "render/shapes.h"

namespace render {

const char* const kWhiteBoxCemetery = "";

namespace {

// The members of a record in chain order. The chain ends at a row the
// drawing has reached before (StrucVisitScope), so a damaged chain costs at
// most one pass over the table.
template <class F>
void ForEachMember(int32_t record, F&& f) {
  const auto& rcds = core::StructureModel().StrucRcds;
  const core::StrucRcd* rc = Rcd(record);
  if (!rc) return;
  StrucVisitScope visits;
  for (int32_t m = rc->FirstMbr; FirstVisit(m); m = rcds[size_t(m)].NextSib) f(m, rcds[size_t(m)]);
}

unsigned SelectionFill() {
  return Drawing().Request.PrintColors ? core::Options().SelectPrintColor : core::Options().SelectColor;
}

// The colour of a current record's label and ring.
unsigned CurrentColor() {
  const DrawRequest& r = Drawing().Request;
  if (!r.PrintColors) return core::Options().CurLotColor;
  return InGraveDetail(r.Level) ? core::Options().CurLotPrintColor : 0;
}

bool WhiteBoxes() {
  const std::string name = kWhiteBoxCemetery;
  return !name.empty() && platform::UpperCase(core::Options().CemeteryName) == platform::UpperCase(name);
}

// Everything the height a text is fitted to depends on: the text, the room,
// the font's face and the surface's scale.
struct FitKey {
  std::string sample, font;
  float height, width;
  bool bold, italic;
  double surfaceHeight, scaleHeight, scaleWidth, widthPx, tppY, twipsPerPoint;
  auto Tied() const {
    return std::tie(sample, font, height, width, bold, italic, surfaceHeight, scaleHeight, scaleWidth, widthPx,
                    tppY, twipsPerPoint);
  }
  bool operator<(const FitKey& o) const { return Tied() < o.Tied(); }
  // Whether the key made of these would be this one, read without making
  // it (a copy of the text and the font's name): the lots of a block ask
  // for the same fit, lot after lot.
  bool Is(const std::string& text, const platform::Surface& t, float h, float w, double perPoint) const {
    return height == h && width == w && bold == t.FontBold() && italic == t.FontItalic() &&
           surfaceHeight == t.Height() && scaleHeight == t.ScaleHeight() && scaleWidth == t.ScaleWidth() &&
           widthPx == double(t.WidthPx()) && tppY == t.TwipsPerPixelY() && twipsPerPoint == perPoint &&
           sample == text && font == t.FontName();
  }
};

// The heights texts were fitted to: a map fits the same lot number into
// thousands of lots of one size.
std::map<FitKey, float>& FittedHeights() {
  static std::map<FitKey, float> fitted;
  return fitted;
}

// The fit used last: the lots of a block ask for the same one, lot after lot.
struct LastFit {
  FitKey key;
  float height = 0;
  bool valid = false;
};
LastFit& LastFitted() {
  static LastFit last;
  return last;
}

}  // namespace

double FitTextHeight(float height, float width, const std::string& sample) {
  platform::Surface* t = DrawTarget();
  if (!t) return 0;
  if (height == 0) height = 10;
  if (width == 0) width = 10;
  const double twipsPerPoint = core::StartUpValues().TwipsPerPoint;
  LastFit& last = LastFitted();
  if (last.valid && last.key.Is(sample, *t, height, width, twipsPerPoint)) {
    SetTextHeight(last.height);
    return t->FontSize();
  }
  FitKey key{sample,
             t->FontName(),
             height,
             width,
             t->FontBold(),
             t->FontItalic(),
             t->Height(),
             t->ScaleHeight(),
             t->ScaleWidth(),
             double(t->WidthPx()),
             t->TwipsPerPixelY(),
             twipsPerPoint};
  auto& fitted = FittedHeights();
  if (auto it = fitted.find(key); it != fitted.end()) {
    // The fit's last step again: the font of the height found.
    last = LastFit{key, it->second, true};
    SetTextHeight(it->second);
    return t->FontSize();
  }
  for (int tries = 1; tries <= 18; ++tries) {
    SetTextHeight(height);
    if (tries < 18 && t->TextWidth(sample) > width) {
      ReleaseRotatedFont();
      height *= 0.8f;
    } else {
      break;
    }
  }
  // A height whose font could not be made (a message said so) is not kept,
  // so the message comes again where the text is fitted again.
  if (Drawing().RotatedFontMade) {
    if (fitted.size() >= 4096) fitted.clear();
    fitted.emplace(std::move(key), height);
  }
  return t->FontSize();
}

void DrawTextAt(float x, float y, const std::string& text, const std::string& direction, float height) {
  platform::Surface* t = DrawTarget();
  if (!t) return;
  if (direction == "HORZ") {
    SetTextHeight(height);
    const float w = float(t->TextWidth(text));
    DrawRotatedText(x - w / 2, y, text, "");
    return;
  }
  // Measured at the height the text is drawn in, so it is centred on y
  // whatever font the target held before.
  SetTextHeight(height);
  const float w = float(t->TextWidth(text)), th = float(t->TextHeight(text));
  ReleaseRotatedFont();
  const double a = Drawing().RotationAngle;
  MapPoint p;
  double turn;
  if (a == 0) {
    p = {x, y + w / 2};
    turn = 90;
  } else if (a > 0) {
    p = RotatePoint(x + th, y - w / 2, a);
    turn = a - 90;
  } else {
    p = RotatePoint(x, y + w / 2, a);
    turn = a + 90;
  }
  PushRotation(turn, p.x, p.y);
  SetTextHeight(height);
  DrawRotatedText(p.x, p.y, text, "");
  PopRotation();
}

void DrawCollapsedBox(int32_t record, int32_t current, float x, float y) {
  platform::Surface* t = DrawTarget();
  const core::StrucRcd* rc = Rcd(record);
  if (!t || !rc) return;
  const core::OptionsState& options = core::Options();
  const core::StructureModelState& model = core::StructureModel();
  const std::string_view type = Cell(model.StrucTypes, record);
  const std::string& id = Cell(model.StrucIds, record);
  SavePen(*t);
  const float w = float(core::RoundHalfEven(rc->XSize)), h = float(core::RoundHalfEven(rc->YSize));
  t->SetForeColor(0);
  t->SetFontBold(true);
  t->SetDrawWidth(2);
  if (type == "BLK") {
    DrawBlockOutline(record, current, x, y);  // restores the pen saved above
    return;
  }
  t->SetDrawWidth(2);
  t->SetFillStyle(1);
  if (WhiteBoxes()) {
    t->SetFillStyle(0);
    t->SetFillColor(0xFFFFFF);
  }
  if (Drawing().Request.ShowSelection && rc->SearchBits > 0) {
    t->SetFillColor(SelectionFill());
    t->SetFillStyle(0);
  }
  DrawRotatedBox(x, y, x + w, y + h);
  RestorePen(*t);
  SavePen(*t);

  // A box without width or height has no room for a label.
  if (w > 0 && h > 0) {
    float height, width = w;
    std::string text = id;
    if (type == "SEC") {
      height = std::min(options.MaxSecIdHeight, 0.75f * h);
    } else if (type == "LOT") {
      height = std::min(options.MaxLotIdHeight, 0.75f * h);
      text = core::GetLotNumber(id);
    } else {
      height = 0.75f * h;
      width = 0.75f * w;
    }
    t->SetFontBold(true);
    std::string sample = "6666";
    if (type == "MAP" || type == "WCH" || type == "WC2" || type == "CEM" || type == "IDX") {
      text = std::string(type) + "." + id;
      sample = text;
    }
    FitTextHeight(height, width, sample);
    if (Drawing().Request.ShowCurrent && record == current) {
      t->SetForeColor(CurrentColor());
      DrawHighlightEllipse(x + w / 2, y + h / 2, (w + float(t->TextWidth(id))) / 4,
                           (h + float(t->TextHeight(id))) / 4);
    }
    DrawRotatedText(x + w / 2, y + h / 2, text, "CTR");
  }
  DrawSizeDimensions(record, x, y, "NORECT");
  DrawLotMarks(record, x, y);
  RestorePen(*t);
}

void DrawBlockOutline(int32_t block, int32_t current, float x, float y) {
  platform::Surface* t = DrawTarget();
  const core::StrucRcd* bk = Rcd(block);
  if (!t || !bk) return;
  const core::OptionsState& options = core::Options();
  const core::StructureModelState& model = core::StructureModel();
  const DrawRequest& r = Drawing().Request;
  // Vertices 1 to 9 and two spare places; unset until an item writes one.
  std::array<std::optional<MapPoint>, 12> vertex{};
  std::optional<MapPoint> label;
  float minX = 9999, minY = 9999, maxX = 0, maxY = 0;
  double sx = 0, sy = 0, area = 0;
  bool anyLot = false;
  const bool selected = r.ShowSelection && bk->SearchBits > 0;

  ForEachMember(block, [&](int32_t m, const core::StrucRcd& lot) {
    if (std::string_view(Cell(model.StrucTypes, m)) != "LOT") return;
    anyLot = true;
    const float X = lot.Xcoord, Y = lot.Ycoord, W = lot.XSize, H = lot.YSize;
    area += double(W) * H;
    sx += (X + W / 2.0) * W * H;
    sy += (Y + H / 2.0) * W * H;
    t->SetDrawWidth(1);
    t->SetForeColor(0xFFFFFF);
    t->SetFillStyle(1);
    if (selected) {
      t->SetFillColor(SelectionFill());
      t->SetForeColor(SelectionFill());
      t->SetFillStyle(0);
    }
    minY = std::min(minY, Y);
    maxY = std::max(maxY, Y + H);
    maxX = std::max(maxX, X + W);
    minX = std::min(minX, X);
    DrawRotatedBox(x + X, y + Y, x + X + W, y + Y + H);
    // Most lots have no attributes: nothing to copy into upper case.
    if (const std::string& text = Cell(model.StrucAttrs, m); !text.empty()) {
      const std::string attr = platform::UpperCase(text);
      for (const std::string& item : Split(attr, '/')) {
        const std::vector<std::string> f = Split(item, '.');
        if ((f[0] == "OTL" || f[0] == "BDY") && f.size() >= 4) {
          const long long n = core::RoundHalfEven(core::Val(f[1]));
          if (n >= 1 && n <= 9)
            vertex[size_t(n)] = MapPoint{float(core::Val(f[2])) + X, float(core::Val(f[3])) + Y};
        } else if (f[0] == "CTR" && f.size() >= 3) {
          label = MapPoint{float(core::Val(f[1])) + X, float(core::Val(f[2])) + Y};
        }
      }
    }
    t->SetFillStyle(1);
    t->SetForeColor(0);
  });

  if (!anyLot) {
    // Nothing to outline: the block's own box stands in for its lots.
    minX = 0;
    minY = 0;
    maxX = bk->XSize;
    maxY = bk->YSize;
    t->SetDrawWidth(1);
    t->SetFillStyle(1);
    t->SetForeColor(0);
  }
  if (!vertex[1]) {
    vertex[1] = MapPoint{minX, minY};
    vertex[2] = MapPoint{maxX, minY};
    vertex[3] = MapPoint{maxX, maxY};
    vertex[4] = MapPoint{minX, maxY};
    vertex[5].reset();
  }
  for (size_t i = 1; i < vertex.size() - 1 && vertex[i]; ++i) {
    const MapPoint a = *vertex[i];
    const MapPoint b = vertex[i + 1] ? *vertex[i + 1] : *vertex[1];
    DrawRotatedLine(x + a.x, y + a.y, x + b.x, y + b.y);
  }
  // Lots without area give no weighted centre: the middle of their box.
  if (!label)
    label = area > 0 ? MapPoint{float(sx / area), float(sy / area)}
                     : MapPoint{(minX + maxX) / 2, (minY + maxY) / 2};

  const std::string& id = Cell(model.StrucIds, block);
  t->SetFontBold(true);
  const float height = std::min(0.75f * (maxY - minY), options.MaxBlkIdHeight);
  if (height > 0) {
    FitTextHeight(height, bk->XSize, "66");
    if (r.ShowCurrent && block == current) {
      t->SetForeColor(CurrentColor());
      DrawHighlightEllipse(x + label->x, y + label->y, ((maxX - minX) + float(t->TextWidth(id))) / 4,
                           ((maxY - minY) + float(t->TextHeight(id))) / 4);
    }
    DrawRotatedText(x + label->x, y + label->y, id, "CTR");
  }
  DrawDimensionLabel(x + minX + (maxX - minX) / 2, y + minY, maxX - minX, "HORZ");
  DrawDimensionLabel(x + minX, y + minY + (maxY - minY) / 2, maxY - minY, "VERT");
  DrawRotatedBlockSizes(block, x, y);
  RestorePen(*t);
}

void DrawLotMarks(int32_t record, float, float) {
  const core::StructureModelState& g = core::StructureModel();
  if (record != Drawing().DrawTopRecord || Cell(g.StrucTypes, record) != "LOT") return;
  const core::StrucRcd* lot = Rcd(record);
  if (!lot) return;
  const float LX = lot->Xcoord, LY = lot->Ycoord, LW = lot->XSize, LH = lot->YSize;
  ForEachMember(record, [&](int32_t m, const core::StrucRcd& mk) {
    if (Cell(g.StrucTypes, m) != "MRK") return;
    const float MX = mk.Xcoord, MY = mk.Ycoord;
    if (LX - 5 <= MX && MX <= LX + LW + 5 && LY - 5 <= MY && MY <= LY + LH + 5)
      DrawMarkRecord(m, MX - LX, MY - LY);
  });
}

}  // namespace render
