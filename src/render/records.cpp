/*
 * Draws four kinds of map record at their top-left corner, each taking the surface and the request
 * from the drawing in progress (Drawing()) and wrapping its pen changes in SavePen and RestorePen.
 * A header fits the request's title into the band its height leaves above its first member, then
 * draws that member below the band. A name record prints the same title and the record's
 * dimensions. A picture record reads its attribute items, finds its file through PictureRecordFile
 * and paints it, or a boxed notice instead; a mark is a circle or a box.
 */
#include "render/records.h"

#include <QImage>
#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/strucmodel_state.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "render/cells.h"
#include "render/dimensions.h"
#include "render/drawing_state.h"
#include "render/drawmap.h"
#include "render/labels.h"
#include "render/mappictures.h"
#include "render/rotation.h"
#include "render/shapes.h"

namespace render {
namespace {

// The box with a centred notice that stands in for a picture.
void DrawPictureNotice(float x, float y, float w, float h, const std::string& notice) {
  platform::Surface* t = DrawTarget();
  t->SetDrawWidth(2);
  DrawRotatedBox(x, y, x + w, y + h);
  // The notice's height is capped by the shorter side, so a tall narrow box does not get text
  // taller than the box is wide.
  FitTextHeight(std::min(h, w), w, notice);
  DrawRotatedText(x + w / 2, y + h / 2, notice, "CTR");
  t->SetDrawWidth(1);
}

}  // namespace

std::string PictureRecordFile(int32_t record) {
  // The id is upper-cased into the name, so id "ab12" gives "wchpikAB12.jpg".
  const std::string name = "wchpik" + platform::UpperCase(Cell(core::StructureModel().StrucIds, record)) + ".jpg";
  // The id becomes part of a file name: one that could leave the work folder
  // names no picture.
  if (!platform::files::IsSafeName(name)) return {};
  return platform::files::ResolveInRound(core::StartUpValues().WorkDir + "/" + name);
}

void DrawHeaderRecord(int32_t record, float x, float y) {
  platform::Surface* t = DrawTarget();
  const core::StrucRcd* rc = Rcd(record);
  if (!t || !rc) return;
  const core::StrucRcd* m = Rcd(rc->FirstMbr);
  // A header with no member, or whose first member is itself, draws nothing, not even its title.
  if (!m || rc->FirstMbr == record) return;
  // The title band is the height the header has beyond its member: a header 100 tall over a member
  // 80 tall leaves a band of 20. A band of 0 or less prints no title, but the member is still
  // drawn at y + band.
  const float band = rc->YSize - m->YSize;
  SavePen(*t);
  const std::string& text = Drawing().Request.MapHeaderText;
  FitTextHeight(band, rc->XSize, text);
  if (!text.empty() && band > 0) {
    const float left = x + (rc->XSize - float(t->TextWidth(text))) / 2;
    // The text's bottom sits on the band's bottom edge, just above the member.
    const float top = y + band - float(t->TextHeight(text));
    DrawRotatedText(left, top, text, "");
  }
  // Clears the cell height and angle a rotated font set on the surface, so they do not carry into
  // the member's drawing.
  ReleaseRotatedFont();
  RestorePen(*t);
  // The member is drawn below the band at the header's left edge, whatever
  // its own offset.
  DrawRecord(rc->FirstMbr, x, y + band, "");
}

void DrawNameRecord(int32_t record, float x, float y) {
  platform::Surface* t = DrawTarget();
  const core::StrucRcd* rc = Rcd(record);
  if (!t || !rc) return;
  DrawRequest& r = Drawing().Request;
  const core::OptionsState& g = core::Options();
  // This writes into the drawing's request, so HDR records drawn later in the same drawing print
  // this title too.
  if (r.WebMapMode) r.MapHeaderText = platform::UpperCase(g.CemeteryName) + " " + g.SiteKind;
  if (!r.WebMapMode && !r.MapEditActive && !r.MapPreviewActive && !r.LotCloseUpMode) return;
  SavePen(*t);
  const std::string text = r.MapHeaderText;
  // The text may take up to 60% of the record's height and starts 20% down, leaving 20% above and
  // below it.
  FitTextHeight(0.6f * rc->YSize, rc->XSize, text);
  if (!text.empty()) DrawRotatedText(x + (rc->XSize - float(t->TextWidth(text))) / 2, y + 0.2f * rc->YSize, text, "");
  ReleaseRotatedFont();
  DrawSizeDimensions(record, x, y, "RECT");
  RestorePen(*t);
}

void DrawPictureRecord(int32_t record, float x, float y) {
  platform::Surface* t = DrawTarget();
  const core::StrucRcd* rc = Rcd(record);
  if (!t || !rc) return;
  const core::StructureModelState& g = core::StructureModel();
  const std::string& type = Cell(g.StrucTypes, record);
  const std::string& attr = Cell(g.StrucAttrs, record);
  const std::string upper = platform::UpperCase(attr);
  const float w = rc->XSize, h = rc->YSize;
  SplitAttrItems(upper);
  const std::vector<std::string> items = Drawing().AttrItems;
  // The draw mode starts as the surface's own; an M item replaces it.
  int mode = t->DrawMode();
  for (const std::string& item : items) {
    if (item.empty()) continue;
    SplitAttrFields(item);
    const std::vector<std::string>& f = Drawing().AttrFields;
    switch (item[0]) {
      // B is only accepted here; the border is chosen after painting, from the attribute text.
      case 'B':
        break;
      case 'M':
        if (f.size() > 1)
          mode = int(core::RoundHalfEven(std::clamp(core::Val(f[1]), 1.0, 16.0)));
        break;
      default:
        // An unknown item shows one message each, and drawing goes on.
        platform::MsgBox("bad  attribute on" + type + " record\r\n" + type + " attrib: " + attr);
        break;
    }
  }
  // Pictures are never turned.
  if (Drawing().RotationAngle != 0) {
    DrawPictureNotice(x, y, w, h, "NO PICTURE ROTATION");
    return;
  }
  SavePen(*t);
  QImage picture;
  const std::string path = PictureRecordFile(record);
  if (!path.empty()) {
    // A photograph shown smaller than it is gets decoded at the size it is
    // shown.
    const QSize shown(std::max(1, int(std::ceil(std::fabs(t->ScaleXToPixels(w))))),
                      std::max(1, int(std::ceil(std::fabs(t->ScaleYToPixels(h))))));
    picture = DecodedMapPicture(path, shown);
  }
  // An id that cannot be a file name and a file that does not decode both end here. The pen is
  // restored before the notice, which sets its own draw width.
  if (picture.isNull()) {
    RestorePen(*t);
    DrawPictureNotice(x, y, w, h, "NO PICTURE");
    DrawSizeDimensions(record, x, y, "RECT");
    return;
  }
  t->SetDrawMode(mode);
  t->PaintPicture(picture, x, y, w, h, mode);
  if (upper.find('B') != std::string::npos) {
    t->SetDrawWidth(2);
    t->SetDrawStyle(6);
    t->SetFillStyle(1);  // a border, not a cover over the picture
    DrawRotatedBox(x, y, x + w, y + h);
  }
  RestorePen(*t);
  DrawSizeDimensions(record, x, y, "RECT");
}

void DrawMarkRecord(int32_t record, float x, float y) {
  platform::Surface* t = DrawTarget();
  if (!t || !Rcd(record)) return;
  SavePen(*t);
  SplitAttrItems(platform::UpperCase(Cell(core::StructureModel().StrucAttrs, record)));
  bool square = false;
  if (!Drawing().AttrItems.empty()) {
    SplitAttrFields(Drawing().AttrItems[0]);
    // Attributes are upper-cased, so "s" also chooses the box.
    square = !Drawing().AttrFields.empty() && Drawing().AttrFields[0] == "S";
  }
  if (square) {
    t->SetDrawWidth(3);
    // The box is 12 wide and 24 high, centred on (x, y).
    DrawRotatedBox(x - 6, y - 12, x + 6, y + 12);
  } else {
    t->SetFillStyle(0);
    // Fill style 0 makes the full 0 to 360 circle of radius 10 a filled one.
    DrawRotatedArc(x, y, 10, 10, 1, 0, 360);
  }
  RestorePen(*t);
}

}  // namespace render
