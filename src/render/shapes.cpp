/*
 * Draws the BOX, CIR, LIN and TXT records from their attribute text, through the turned primitives
 * of render/rotation.h. DrawShape hides escaped separators, splits the attribute into items and
 * fields in the program-wide Drawing() state, gathers pen values and text placement (ShapeText),
 * sets the surface pen, draws the shape, then restores the pen saved at its start. Texts wait as
 * one pending text: each new T item draws the previous one, and the last is drawn after the pen is
 * restored. DrawShapeText measures with a rotated font, places the text by its alignments and may
 * add a DrawTextArrow.
 */
#include "render/shapes.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/numbers.h"
#include "core/strucmodel_state.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "render/cells.h"
#include "render/drawing_state.h"
#include "render/labels.h"
#include "render/rotation.h"

namespace render {
namespace {

// Stand-ins for the escaped separators while an attribute is split.
constexpr char kEscSlash = '\x01';
constexpr char kEscPoint = '\x02';

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not read again: "\\\\" to "\\" turns four backslashes into two, not one.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
}

// The clamp keeps the rounded value inside int, so a huge or infinite number from core::Val cannot
// overflow the conversion.
int RoundWhole(double v) {
  return int(core::RoundHalfEven(std::clamp(v, -2e9, 2e9)));
}

// A field from 1 on; "" when the item has fewer.
std::string Field(const std::vector<std::string>& f, size_t i) { return i < f.size() ? f[i] : ""; }

}  // namespace

void SplitAttrItems(const std::string& text) {
  Drawing().AttrItems = text.empty() ? std::vector<std::string>{} : Split(text, '/');
}

void SplitAttrFields(const std::string& text) { Drawing().AttrFields = Split(text, '.'); }

// For "&H" texts, a value that is not above 0 (including NaN) gives 0 and larger ones are capped.
// Grey levels use g = 255 - 32n in all three bytes: level 0 gives 0xFFFFFF, 4 gives 0x7F7F7F, and
// 8 gives 0 (255 - 256 held at 0).
unsigned ParseMapColor(const std::string& text) {
  const std::string t = platform::UpperCase(platform::Trim(text));
  if (t.rfind("&H", 0) == 0) {
    const double v = core::Val(t);
    if (!(v > 0)) return 0;
    return unsigned(std::min(v, double(0xFFFFFF)));
  }
  const double n = std::clamp(std::nearbyint(core::Val(t)), 0.0, 8.0);
  const int g = std::max(0, 255 - 32 * int(n));
  return unsigned(g) | unsigned(g) << 8 | unsigned(g) << 16;
}

// Pushes onto PenSave; pair every call with one RestorePen.
void SavePen(platform::Surface& t) {
  MapPen p;
  p.ForeColor = t.ForeColor();
  p.FillStyle = t.FillStyle();
  p.FillColor = t.FillColor();
  p.FontName = t.FontName();
  p.FontBold = t.FontBold();
  p.DrawWidth = t.DrawWidth();
  p.DrawStyle = t.DrawStyle();
  p.DrawMode = t.DrawMode();
  Drawing().PenSave.push_back(std::move(p));
}

// With an empty stack, the pen popped last (PenRestored) is applied again. An empty font name
// leaves the surface's font as it is.
void RestorePen(platform::Surface& t) {
  DrawingState& r = Drawing();
  if (!r.PenSave.empty()) {
    r.PenRestored = std::move(r.PenSave.back());
    r.PenSave.pop_back();
  }
  const MapPen& p = r.PenRestored;
  t.SetForeColor(p.ForeColor);
  t.SetFillStyle(p.FillStyle);
  t.SetFillColor(p.FillColor);
  if (!p.FontName.empty()) t.SetFontName(p.FontName);
  t.SetFontBold(p.FontBold);
  t.SetDrawWidth(p.DrawWidth);
  t.SetDrawStyle(p.DrawStyle);
  t.SetDrawMode(p.DrawMode);
}

void DrawShapeRecord(int32_t record, float x, float y) { DrawShape(record, x, y); }

// The check ignores case, and record 0 or one past the table is left unchanged. The prefix is
// written into the model, so the attribute is read as one T item now and in every later drawing.
void DrawTextRecord(int32_t record, float x, float y) {
  auto& attrs = core::StructureModel().StrucAttrs;
  if (record > 0 && size_t(record) < attrs.size() &&
      platform::UpperCase(attrs[record].substr(0, 2)) != "T.")
    attrs[record] = "T." + attrs[record];
  DrawShape(record, x, y);
}

std::string ResolveTextEscapes(const std::string& text) {
  std::string s = text;
  ReplaceAll(s, "\\.", std::string(1, kEscPoint));
  ReplaceAll(s, "\\/", "/");
  ReplaceAll(s, "\\s", " ");
  ReplaceAll(s, "\\u", "_");
  ReplaceAll(s, "\\c", ",");
  ReplaceAll(s, "\\\\", "\\");
  ReplaceAll(s, std::string(1, kEscPoint), ".");
  // A "\/" hidden while the attribute was split comes back as a slash.
  ReplaceAll(s, std::string(1, kEscSlash), "/");
  return s;
}

// Draws nothing without a target or a record.
void DrawShape(int32_t record, float x, float y) {
  platform::Surface* t = DrawTarget();
  const core::StrucRcd* rc = Rcd(record);
  if (!t || !rc) return;
  const std::string& type = Cell(core::StructureModel().StrucTypes, record);
  const std::string& attr = Cell(core::StructureModel().StrucAttrs, record);
  const float W = rc->XSize, H = rc->YSize;
  SavePen(*t);

  // Escaped separators split nothing; they wait in the text until it is drawn.
  std::string hidden = attr;
  // Hidden before splitting, so a "/" or "." inside a text splits neither items nor fields.
  ReplaceAll(hidden, "\\/", std::string(1, kEscSlash));
  ReplaceAll(hidden, "\\.", std::string(1, kEscPoint));
  SplitAttrItems(hidden);
  // A copy, so a later SplitAttrItems while the loop runs cannot change the items being walked.
  const std::vector<std::string> items = Drawing().AttrItems;

  ShapeTextState& st = Drawing().ShapeText;
  // Reset for each record, so alignment, size and orientation never carry from one record to the
  // next.
  st = ShapeTextState{};
  if (type == "CIR") st.VAlign = "C";
  std::optional<std::string> pending;
  int start = 0, end = 360;
  bool up = false;
  unsigned outline = 0, fill = 0xFFFFFF;
  int style = 6, width = 1, fillStyle = 1;
  bool sawF = false, sawB = false;

  for (const std::string& item : items) {
    if (item.empty()) continue;
    // Field() yields "" for any field the item lacks, so optional fields can simply be left off.
    SplitAttrFields(item + ".");
    const std::vector<std::string> raw = Drawing().AttrFields;
    std::vector<std::string> f = raw;
    // Upper case is used for matching; raw keeps the text's own case.
    for (auto& v : f) v = platform::UpperCase(v);
    // Only the first letter counts: "BOX.2" is read as a B item. An item of only dots gets '\0'
    // and the message below.
    switch (f[0].empty() ? '\0' : f[0][0]) {
      case 'B':
        // For example, "B.3.4.2" gives width 3, outline 0x7F7F7F and style 2.
        if (!Field(f, 1).empty()) width = std::max(1, RoundWhole(core::Val(f[1])));
        if (!Field(f, 2).empty()) outline = ParseMapColor(f[2]);
        if (!Field(f, 3).empty()) style = std::clamp(RoundWhole(core::Val(f[3])), 0, 6);
        sawB = true;
        break;
      case 'F':
        // "F" alone gives a white fill with fill style 0; "F.2" gives 0xBFBFBF.
        fill = Field(f, 1).empty() ? 0xFFFFFF : ParseMapColor(f[1]);
        fillStyle = Field(f, 2).empty() ? 0 : std::clamp(RoundWhole(core::Val(f[2])), 0, 7);
        sawF = true;
        break;
      case 'R':
        if (!Field(f, 1).empty()) start = RoundWhole(core::Val(f[1]));
        if (!Field(f, 2).empty()) end = RoundWhole(core::Val(f[2]));
        break;
      case 'T':
        // Size, HAlign and VAlign carry over to later texts of the record unless their own T sets
        // them. A P takes effect on the next text drawn after it, whether its T comes before or
        // after the P.
        if (pending) DrawShapeText(record, x, y, *pending);
        pending = Field(raw, 1);
        if (!Field(f, 2).empty()) st.Size = std::max(1, RoundWhole(core::Val(f[2])));
        if (!Field(f, 3).empty()) st.HAlign = f[3];
        if (!Field(f, 4).empty()) st.VAlign = f[4];
        break;
      case 'U': up = true; break;
      case 'P': st.Arrow = "P"; break;
      case 'V': st.Orientation = "VERT"; break;
      default:
        platform::MsgBox("bad attribute on" + type + " record\r\n" + type + " attrib: " + attr);
        break;
    }
  }
  // A fill without a B item gets its outline in the fill colour, so no black border appears.
  if (sawF && !sawB) outline = fill;

  t->SetDrawMode(13);
  t->SetForeColor(outline);
  t->SetDrawStyle(style);
  t->SetFillColor(fill);
  t->SetFillStyle(fillStyle);
  // Width 1 stays one pixel. Wider widths are map units turned into pixels: the absolute value,
  // since the scale may be negative, and at least 1.
  if (width == 1) {
    t->SetDrawWidth(1);
  } else {
    const double px = std::fabs(t->ScaleXToPixels(width));
    t->SetDrawWidth(std::max(1, RoundWhole(px)));
  }

  if (type == "BOX") {
    DrawRotatedBox(x, y, x + W, y + H);
  } else if (type == "CIR") {
    // A flat ellipse has no aspect; there is nothing to draw.
    if (W > 0 && H > 0) DrawRotatedArc(x + W / 2, y + H / 2, W / 2, H / 2, H / W, start, end);
  } else if (type == "LIN") {
    // The line runs from top-left to one unit above the bottom-right. U runs it from bottom-left
    // to one unit left of the top-right.
    float x1 = x, y1 = y, x2 = x + W, y2 = y + H - 1;
    if (up) {
      y1 = y + H;
      x2 = x + W - 1;
      y2 = y;
    }
    // Pulling both ends in by half the width keeps a thick line inside the rectangle. With width
    // 4, a downward line runs from (x+2, y+2) to (x+W-2, y+H-3).
    if (width > 1) {
      const float h = float(core::RoundHalfEven(width / 2.0));
      x1 += h;
      x2 -= h;
      y1 += up ? -h : h;
      y2 += up ? h : -h;
    }
    DrawRotatedLine(x1, y1, x2, y2);
  }
  RestorePen(*t);
  if (pending) DrawShapeText(record, x, y, *pending);
}

// Nothing is drawn without a target or a record.
void DrawShapeText(int32_t record, float x, float y, const std::string& rawText) {
  platform::Surface* t = DrawTarget();
  const core::StrucRcd* rc = Rcd(record);
  if (!t || !rc) return;
  ShapeTextState& st = Drawing().ShapeText;
  const std::string text = ResolveTextEscapes(rawText);
  const float W = rc->XSize, H = rc->YSize;
  const bool vert = st.Orientation == "VERT";
  // Without a T size, the height is 0.7 of the record's height (width for a vertical text): H 20
  // gives 14.
  const float h = st.Size != 0 ? float(st.Size) : 0.7f * (vert ? W : H);
  // A record without height (or width, for a vertical text) has no room for
  // an automatic text.
  if (!(h > 0)) {
    // Cleared even when nothing is drawn, so a P cannot pass to the next text.
    st.Arrow.clear();
    return;
  }
  // The font exists only for measuring and is released at once. aw, the width of "lww", is the
  // room left for an arrow.
  SetTextHeight(h);
  const float tw = float(t->TextWidth(text)), th = float(t->TextHeight(text));
  const float aw = float(t->TextWidth("lww"));
  ReleaseRotatedFont();
  const bool arrow = st.Arrow == "P";
  const std::string ha = platform::UpperCase(st.HAlign), va = platform::UpperCase(st.VAlign);
  // An alignment that is none of the letters of its table is a distance.
  const float nh = float(core::Val(ha)), nv = float(core::Val(va));
  float ax, ay;
  bool lineDown = false;
  if (!vert) {
    // ax is the text's horizontal centre and ay its top. With W 100 and tw 30: L gives x+15, R
    // gives x+85, and "10" gives x+25. An arrow shifts C and R left.
    if (ha.empty() || ha == "C") ax = x + W / 2 - (arrow ? aw / 2 : 0);
    else if (ha == "L") ax = x + tw / 2;
    else if (ha == "R") ax = x + W - tw / 2 - (arrow ? aw : 0);
    else ax = x + nh + tw / 2;
    if (va == "C") ay = y + H / 2 - th / 2;
    else if (va.empty() || va == "T") ay = y;
    else if (va == "B") ay = y + H - th;
    else ay = y + nv, lineDown = true;
  } else {
    // For a vertical text, ax is its left and ay its centre along y. Empty alignments mean left
    // and centre here, not centre and top.
    if (ha == "C") ax = x + W / 2 - th / 2;
    else if (ha.empty() || ha == "L") ax = x;
    else if (ha == "R") ax = x + W - 1.5f * th;
    else ax = x + nh;
    if (va.empty() || va == "C") ay = y + H / 2 + (arrow ? aw / 2 : 0);
    else if (va == "T") ay = y + tw / 2 + (arrow ? aw : 0);
    else if (va == "B") ay = y + H - tw / 2;
    else ay = y + nv, lineDown = true;
  }
  // The next text of the record goes one line lower.
  if (lineDown) st.VAlign = core::NumberText(double(nv) + h);
  DrawTextAt(ax, ay, text, st.Orientation, h);
  // The horizontal arrow starts at the text's right end (ax is its centre).
  if (arrow) {
    if (!vert) {
      DrawTextArrow(record, ax + tw / 2, ay, h, st.Orientation);
    } else {
      SetTextHeight(h);
      const float xw = float(t->TextWidth("X"));
      ReleaseRotatedFont();
      DrawTextArrow(record, ax, ay - tw - xw, h, st.Orientation);
    }
  }
  st.Arrow.clear();
}

// Three strokes 4 pixels wide share their first end, the point: a shaft 2s long and two barbs back
// 0.5s, spread by the width w of "lw". The pen ends at width 1, not at the width it had before.
void DrawTextArrow(int32_t, float x, float y, float size, const std::string& orientation) {
  platform::Surface* t = DrawTarget();
  if (!t) return;
  t->SetDrawWidth(4);
  SetTextHeight(size);
  const float w = float(t->TextWidth("lw"));
  const float s = 0.4f * size;
  if (orientation != "VERT") {
    DrawRotatedLine(x + w, y + 2 * s, x + w, y);
    DrawRotatedLine(x + w, y + 2 * s, x + w / 2, y + 1.5f * s);
    DrawRotatedLine(x + w, y + 2 * s, x + 1.5f * w, y + 1.5f * s);
  } else {
    DrawRotatedLine(x + 2 * s, y + w, x, y + w);
    DrawRotatedLine(x + 2 * s, y + w, x + 1.5f * s, y + w / 2);
    DrawRotatedLine(x + 2 * s, y + w, x + 1.5f * s, y + 1.5f * w);
  }
  ReleaseRotatedFont();
  t->SetDrawWidth(1);
}

// Both radii shrink by 4, with 0 as the least, so the ring keeps inside the ellipse. The aspect
// comes from the unshrunk radii, and is 1 when rx is not positive.
void DrawHighlightEllipse(float cx, float cy, float rx, float ry) {
  platform::Surface* t = DrawTarget();
  if (!t) return;
  t->SetDrawWidth(4);
  const float aspect = rx > 0 ? ry / rx : 1.0f;
  DrawRotatedArc(cx, cy, std::max(0.0f, rx - 4), std::max(0.0f, ry - 4), aspect, 0, 360);
  t->SetDrawWidth(1);
}

}  // namespace render
