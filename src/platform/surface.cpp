#include "surface.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStaticText>
#include <QPainterPath>
#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>
#include <unordered_map>

#include "colors.h"
#include "surface_paint.h"
#include "text.h"

namespace platform {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Both the metrics device and every image surface claim 96 dpi, so a font is
// measured exactly as it is drawn.
constexpr int kDotsPerMeter = 3780;
// Device positions a hair short of a whole pixel, left by the arithmetic of
// a whole-pixel scale, still belong to that pixel.
constexpr double kEdgeSlack = 1e-6;

const QImage& MetricDevice() {
  static QImage device = [] {
    QImage d(1, 1, QImage::Format_RGB32);
    d.setDotsPerMeterX(kDotsPerMeter);
    d.setDotsPerMeterY(kDotsPerMeter);
    return d;
  }();
  return device;
}

int PixelIndex(double d) { return int(std::floor(d + kEdgeSlack)); }

// Device positions beyond this are clamped or clipped: whatever lies there is
// far off the surface, and the rasteriser's fixed point must not overflow.
constexpr double kFar = 1e6;
double Clamp(double d) { return std::clamp(d, -kFar, kFar); }

// Liang-Barsky: clips the segment to the rectangle; false when nothing is left.
bool ClipSegment(QPointF& a, QPointF& b, double lo_x, double lo_y, double hi_x, double hi_y) {
  double t0 = 0, t1 = 1;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - lo_x, hi_x - a.x(), a.y() - lo_y, hi_y - a.y()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  const QPointF a0 = a;
  a = QPointF(a0.x() + t0 * dx, a0.y() + t0 * dy);
  b = QPointF(a0.x() + t1 * dx, a0.y() + t1 * dy);
  return true;
}

}  // namespace

std::vector<QString> TextLines(const std::string& text) {
  std::vector<QString> lines;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(FromCp1252(line));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

Qt::BrushStyle FillPattern(int fillStyle) {
  switch (fillStyle) {
    case 0: return Qt::SolidPattern;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::BDiagPattern;  // upward: "/"
    case 5: return Qt::FDiagPattern;  // downward: "\"
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::NoBrush;
  }
}

QPainterPath ArcPath(const QRectF& rect, double start, double end, bool& closed) {
  const QPointF c = rect.center();
  const bool startRadius = start < 0, endRadius = end < 0;
  const double s = std::fmod(std::fabs(start) * 180.0 / kPi, 360.0);
  const double e = std::fmod(std::fabs(end) * 180.0 / kPi, 360.0);
  double span = e - s;
  if (span <= 0) span += 360;  // equal ends give the whole ellipse
  QPainterPath path;
  if (startRadius) {
    path.moveTo(c);
    path.arcTo(rect, s, span);
  } else {
    path.arcMoveTo(rect, s);
    path.arcTo(rect, s, span);
  }
  if (endRadius) path.lineTo(c);
  closed = startRadius && endRadius;
  if (closed) path.closeSubpath();
  return path;
}

unsigned CombineDrawMode(int drawMode, unsigned pen, unsigned dest) {
  const unsigned p = pen & 0xFFFFFF, d = dest & 0xFFFFFF;
  unsigned r;
  switch (drawMode) {
    case 1: r = 0; break;               // blackness
    case 2: r = ~(p | d); break;        // not merge pen
    case 3: r = d & ~p; break;          // mask not pen
    case 4: r = ~p; break;              // not copy pen
    case 5: r = p & ~d; break;          // mask pen not
    case 6: r = ~d; break;              // invert
    case 7: r = p ^ d; break;           // xor pen
    case 8: r = ~(p & d); break;        // not mask pen
    case 9: r = p & d; break;           // mask pen
    case 10: r = ~(p ^ d); break;       // not xor pen
    case 11: r = d; break;              // nop
    case 12: r = d | ~p; break;         // merge not pen
    case 14: r = p | ~d; break;         // merge pen not
    case 15: r = p | d; break;          // merge pen
    case 16: r = 0xFFFFFF; break;       // whiteness
    default: r = p; break;              // 13 copy pen
  }
  return r & 0xFFFFFF;
}

// --------------------------------------------------------------------------
// Surface

struct Surface::MadeFont {
  QFont font;
  QFontMetricsF metrics;
  std::unordered_map<std::string, double> widths;  // pixels, the widest line
  double height, ascent;  // pixels: the metrics look the font's engine up at every question
  MadeFont(const QFont& f, const QPaintDevice* device)
      : font(f), metrics(f, device), height(metrics.height()), ascent(metrics.ascent()) {}
};

bool Surface::FontKey::operator<(const FontKey& o) const {
  return std::tie(name, bold, italic, size, cellHeight, tppY) <
         std::tie(o.name, o.bold, o.italic, o.size, o.cellHeight, o.tppY);
}

Surface::Surface(int widthPx, int heightPx, double twipsPerPixelX, double twipsPerPixelY)
    : widthPx_(std::max(1, widthPx)),
      heightPx_(std::max(1, heightPx)),
      tppX_(twipsPerPixelX > 0 ? twipsPerPixelX : 15),
      tppY_(twipsPerPixelY > 0 ? twipsPerPixelY : 15) {
  scaleWidth_ = Width();
  scaleHeight_ = Height();
}

Surface::~Surface() = default;

void Surface::SetSize(int widthPx, int heightPx) {
  TakeAdvance();
  widthPx_ = std::max(1, widthPx);
  heightPx_ = std::max(1, heightPx);
  if (!userScale_) {
    scaleWidth_ = Width();
    scaleHeight_ = Height();
  }
}

void Surface::Resize(int widthPx, int heightPx) { SetSize(widthPx, heightPx); }

void Surface::Scale(double x1, double y1, double x2, double y2) {
  const double w = x2 - x1, h = y2 - y1;
  if (!std::isfinite(w) || !std::isfinite(h) || w == 0 || h == 0) return;
  TakeAdvance();
  scaleLeft_ = x1;
  scaleTop_ = y1;
  scaleWidth_ = w;
  scaleHeight_ = h;
  userScale_ = true;
  ScaleChanged();
}

void Surface::ScaleDefault() {
  TakeAdvance();
  scaleLeft_ = scaleTop_ = 0;
  scaleWidth_ = Width();
  scaleHeight_ = Height();
  userScale_ = false;
  ScaleChanged();
}

void Surface::SetScaleLeft(double v) {
  if (!std::isfinite(v)) return;
  TakeAdvance();
  scaleLeft_ = v;
  userScale_ = true;
  ScaleChanged();
}
void Surface::SetScaleTop(double v) {
  if (!std::isfinite(v)) return;
  TakeAdvance();
  scaleTop_ = v;
  userScale_ = true;
  ScaleChanged();
}
void Surface::SetScaleWidth(double v) {
  if (!std::isfinite(v) || v == 0) return;
  TakeAdvance();
  scaleWidth_ = v;
  userScale_ = true;
  ScaleChanged();
}
void Surface::SetScaleHeight(double v) {
  if (!std::isfinite(v) || v == 0) return;
  TakeAdvance();
  scaleHeight_ = v;
  userScale_ = true;
  ScaleChanged();
}

double Surface::ToPixelX(double x) const { return (x - scaleLeft_) * widthPx_ / scaleWidth_; }
double Surface::ToPixelY(double y) const { return (y - scaleTop_) * heightPx_ / scaleHeight_; }
double Surface::FromPixelX(double px) const { return scaleLeft_ + px * scaleWidth_ / widthPx_; }
double Surface::FromPixelY(double py) const { return scaleTop_ + py * scaleHeight_ / heightPx_; }
double Surface::ScaleXToPixels(double w) const { return w * widthPx_ / scaleWidth_; }
double Surface::ScaleYToPixels(double h) const { return h * heightPx_ / scaleHeight_; }
double Surface::PixelsToScaleX(double px) const { return px * scaleWidth_ / widthPx_; }
double Surface::PixelsToScaleY(double px) const { return px * scaleHeight_ / heightPx_; }

void Surface::SetBackColor(unsigned c) {
  backColor_ = c & 0xFFFFFF;
  Clear();
}
void Surface::SetFillStyle(int s) { fillStyle_ = std::clamp(s, 0, 7); }
void Surface::SetDrawStyle(int s) { drawStyle_ = std::clamp(s, 0, 6); }
void Surface::SetDrawWidth(int w) { drawWidth_ = std::max(1, w); }
void Surface::SetDrawMode(int m) { drawMode_ = std::clamp(m, 1, 16); }

// A map sets the same font again for every grave it labels: only a real
// change looks the font up again.
void Surface::FontChanged() { made_ = nullptr; }
void Surface::SetFontName(const std::string& name) {
  if (name == fontName_) return;
  fontName_ = name;
  FontChanged();
}
void Surface::SetFontSize(double points) {
  if (!(points > 0) || !std::isfinite(points)) return;
  if (points == fontSize_ && cellHeightTwips_ == 0) return;
  fontSize_ = points;
  cellHeightTwips_ = 0;
  FontChanged();
}
void Surface::SetFontBold(bool b) {
  if (b == fontBold_) return;
  fontBold_ = b;
  FontChanged();
}
void Surface::SetFontItalic(bool i) {
  if (i == fontItalic_) return;
  fontItalic_ = i;
  FontChanged();
}
void Surface::SetTextAngle(double degrees) { textAngle_ = std::isfinite(degrees) ? degrees : 0; }
void Surface::SetFontCellHeight(double twips) {
  const double h = (twips > 0 && std::isfinite(twips)) ? twips : 0;
  if (h == cellHeightTwips_) return;
  cellHeightTwips_ = h;
  FontChanged();
}

Surface::MadeFont& Surface::Made() const {
  if (made_) return *made_;
  const FontKey key{fontName_, fontBold_, fontItalic_, fontSize_, cellHeightTwips_, tppY_};
  auto it = fonts_.find(key);
  if (it == fonts_.end()) {
    // A bound on what a long life of changing sizes can keep.
    if (fonts_.size() >= 256) {
      TakeAdvance();  // its text is measured in a font about to go
      fonts_.clear();
    }
    QFont f(FromCp1252(fontName_));
    f.setBold(fontBold_);
    f.setItalic(fontItalic_);
    const int dpi = MetricDevice().logicalDpiY();
    double px = fontSize_ * 20.0 / tppY_;  // points -> twips -> pixels
    if (cellHeightTwips_ > 0) {
      // Cell heights grow with the size; find the size by one measurement.
      const double want = cellHeightTwips_ / tppY_;
      f.setPointSizeF(100.0 * 72.0 / dpi);
      const double h = QFontMetricsF(f, &MetricDevice()).height();
      px = h > 0 ? 100.0 * want / h : want;
    }
    f.setPointSizeF(std::max(px, 0.01) * 72.0 / dpi);
    it = fonts_.emplace(key, std::make_unique<MadeFont>(f, &MetricDevice())).first;
  }
  made_ = it->second.get();
  return *made_;
}

QFont Surface::CurrentFont() const { return Made().font; }

bool Surface::DrawState::operator==(const DrawState& o) const {
  return foreColor == o.foreColor && fillColor == o.fillColor && backColor == o.backColor &&
         fillStyle == o.fillStyle && drawStyle == o.drawStyle && drawWidth == o.drawWidth &&
         drawMode == o.drawMode && scaleLeft == o.scaleLeft && scaleTop == o.scaleTop &&
         scaleWidth == o.scaleWidth && scaleHeight == o.scaleHeight && fontSize == o.fontSize &&
         cellHeight == o.cellHeight && textAngle == o.textAngle && fontBold == o.fontBold &&
         fontItalic == o.fontItalic && fontName == o.fontName &&
         picture.isNull() == o.picture.isNull() && (picture.isNull() || picture.cacheKey() == o.picture.cacheKey());
}

Surface::DrawState Surface::CurrentDrawState() const {
  DrawState s;
  s.foreColor = foreColor_;
  s.fillColor = fillColor_;
  s.backColor = backColor_;
  s.fillStyle = fillStyle_;
  s.drawStyle = drawStyle_;
  s.drawWidth = drawWidth_;
  s.drawMode = drawMode_;
  s.scaleLeft = scaleLeft_;
  s.scaleTop = scaleTop_;
  s.scaleWidth = scaleWidth_;
  s.scaleHeight = scaleHeight_;
  s.fontName = fontName_;
  s.fontSize = fontSize_;
  s.cellHeight = cellHeightTwips_;
  s.textAngle = textAngle_;
  s.fontBold = fontBold_;
  s.fontItalic = fontItalic_;
  s.picture = picture_;
  return s;
}

void Surface::UseDrawState(const DrawState& s) {
  // A text whose end is still to be measured is measured in the scale and
  // font it was drawn in.
  TakeAdvance();
  foreColor_ = s.foreColor;
  fillColor_ = s.fillColor;
  backColor_ = s.backColor;
  fillStyle_ = s.fillStyle;
  drawStyle_ = s.drawStyle;
  drawWidth_ = s.drawWidth;
  drawMode_ = s.drawMode;
  scaleLeft_ = s.scaleLeft;
  scaleTop_ = s.scaleTop;
  scaleWidth_ = s.scaleWidth;
  scaleHeight_ = s.scaleHeight;
  textAngle_ = s.textAngle;
  if (fontName_ != s.fontName || fontSize_ != s.fontSize || cellHeightTwips_ != s.cellHeight ||
      fontBold_ != s.fontBold || fontItalic_ != s.fontItalic) {
    fontName_ = s.fontName;
    fontSize_ = s.fontSize;
    cellHeightTwips_ = s.cellHeight;
    fontBold_ = s.fontBold;
    fontItalic_ = s.fontItalic;
    made_ = nullptr;  // looked up again when asked for
  }
  picture_ = s.picture;
}

const QFontMetricsF& Surface::Metrics() const { return Made().metrics; }
double Surface::LineHeightPx() const { return Made().height; }
double Surface::AscentPx() const { return Made().ascent; }

void Surface::Line(double x1, double y1, double x2, double y2, LineForm form, std::optional<unsigned> color) {
  DrawLine(x1, y1, x2, y2, form, color.value_or(foreColor_) & 0xFFFFFF);
  MoveX(x2);
  currentY_ = y2;
}

namespace {
// Pixel radii from a radius in horizontal units and an aspect (height / width).
void Radii(double rPx, double aspect, double& rx, double& ry) {
  rPx = std::max(0.0, rPx);
  if (!std::isfinite(aspect)) aspect = std::isinf(aspect) ? aspect : 1.0;
  aspect = std::fabs(aspect);
  if (aspect < 1) {
    rx = rPx;
    ry = rPx * aspect;
  } else {
    ry = rPx;
    rx = rPx / aspect;  // an infinite aspect gives a vertical stroke
  }
}
}  // namespace

void Surface::Circle(double cx, double cy, double radius, double aspect) {
  double rx, ry;
  Radii(std::fabs(ScaleXToPixels(std::max(0.0, radius))), aspect, rx, ry);
  DrawEllipse(cx, cy, rx, ry, false, 0, 0);
  MoveX(cx);
  currentY_ = cy;
}

void Surface::Circle(double cx, double cy, double radius, double start, double end, double aspect) {
  double rx, ry;
  Radii(std::fabs(ScaleXToPixels(std::max(0.0, radius))), aspect, rx, ry);
  DrawEllipse(cx, cy, rx, ry, true, start, end);
  MoveX(cx);
  currentY_ = cy;
}

namespace {
// How many lines TextLines makes of a text, without making them.
double LineCount(const std::string& text) { return 1.0 + double(std::count(text.begin(), text.end(), '\n')); }
}  // namespace

void Surface::Print(const std::string& text) {
  DrawText(CurrentX(), currentY_, text, true);
  const double h = LineHeightPx() * LineCount(text);
  MoveX(scaleLeft_);
  currentY_ = FromPixelY(ToPixelY(currentY_) + h);
}

void Surface::PrintNoNewline(const std::string& text) {
  const double x = CurrentX();
  DrawText(x, currentY_, text, false);
  advance_.fromPx = ToPixelX(x);
  advance_.text = text;
  advance_.font = &Made();
  advance_.pending = true;
}

void Surface::TakeAdvance() const {
  if (!advance_.pending) return;
  advance_.pending = false;
  const MadeFont& font = *advance_.font;
  const std::string& text = advance_.text;
  // A text of one line is as wide as its last line: a width measured
  // before (a text centred, a recording's extents) serves.
  const auto known = text.find('\n') == std::string::npos ? font.widths.find(text) : font.widths.end();
  const double px = known != font.widths.end() ? known->second : font.metrics.horizontalAdvance(TextLines(text).back());
  currentX_ = FromPixelX(advance_.fromPx + px);
}

double Surface::TextWidth(const std::string& text) const {
  MadeFont& made = Made();
  auto it = made.widths.find(text);
  if (it == made.widths.end()) {
    if (made.widths.size() >= 8192) made.widths.clear();
    double w = 0;
    for (const QString& line : TextLines(text))
      w = std::max(w, made.metrics.horizontalAdvance(line));
    it = made.widths.emplace(text, w).first;
  }
  return std::fabs(PixelsToScaleX(it->second));
}

double Surface::TextHeight(const std::string& text) const {
  return std::fabs(PixelsToScaleY(LineHeightPx() * LineCount(text)));
}

void Surface::PaintPicture(const QImage& picture, double x, double y, double w, double h, int drawMode) {
  if (picture.isNull() || w == 0 || h == 0) return;
  DrawPicture(picture, x, y, w, h, std::clamp(drawMode, 1, 16));
}

void Surface::Cls() {
  Clear();
  MoveX(0);
  currentY_ = 0;
}

void Surface::SetPicture(const QImage& picture) {
  picture_ = picture.convertToFormat(QImage::Format_RGB32);
  Clear();
}

void Surface::ClearPicture() {
  picture_ = QImage();
  Clear();
}

// --------------------------------------------------------------------------
// ImageSurface

namespace {

// A map labels thousands of graves with the same few ids in one font: each
// text is laid out once per font and drawn from that layout. Kept by the
// metrics object a surface made for the font, and checked against the font
// itself, since a font a surface dropped may leave its place to another.
struct LaidOutTexts {
  QFont font;
  std::unordered_map<std::string, std::vector<QStaticText>> lines;
};

// The lines of a text in the surface's font, laid out in the font they are
// drawn in: the painter's, since a QStaticText laid out in another font
// (even the surface's own before the painter resolved it) is laid out again
// at every drawing.
const std::vector<QStaticText>& LaidOutLines(const QFontMetricsF& key, const QFont& font, const QFont& drawn,
                                             const std::string& text) {
  thread_local std::unordered_map<const QFontMetricsF*, LaidOutTexts> all;
  // A whole cemetery at "nam" uses a font for each of many heights and
  // thousands of lot numbers: the bound is on the texts kept, over all fonts.
  thread_local size_t kept = 0;
  constexpr size_t kMaxKept = 65536;
  auto at = all.find(&key);
  if (at == all.end()) {
    at = all.emplace(&key, LaidOutTexts{font, {}}).first;
  } else if (!(at->second.font == font)) {
    kept -= at->second.lines.size();
    at->second = LaidOutTexts{font, {}};
  }
  auto* lines = &at->second.lines;
  auto it = lines->find(text);
  if (it == lines->end()) {
    if (kept >= kMaxKept) {
      all.clear();
      kept = 0;
      lines = &all.emplace(&key, LaidOutTexts{font, {}}).first->second.lines;
    }
    std::vector<QStaticText> laid;
    for (const QString& line : TextLines(text)) {
      QStaticText st(line);
      st.setTextFormat(Qt::PlainText);
      st.prepare(QTransform(), drawn);
      laid.push_back(std::move(st));
    }
    it = lines->emplace(text, std::move(laid)).first;
    ++kept;
  }
  return it->second;
}

// The painter whose font was last set for a text, and that font: the next
// text in the same font sets none (other figures never change the font).
struct PainterFont {
  const QPainter* painter = nullptr;
  QFont font;
};
PainterFont& LastTextFont() {
  thread_local PainterFont last;
  return last;
}

}  // namespace

ImageSurface::ImageSurface(int widthPx, int heightPx, double twipsPerPixelX, double twipsPerPixelY)
    : Surface(widthPx, heightPx, twipsPerPixelX, twipsPerPixelY),
      image_(WidthPx(), HeightPx(), QImage::Format_RGB32) {
  image_.setDotsPerMeterX(kDotsPerMeter);
  image_.setDotsPerMeterY(kDotsPerMeter);
  image_.fill(ToQColor(BackColor()));
}

ImageSurface::~ImageSurface() { EndPainting(); }

QPainter& ImageSurface::Painter() {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(&image_);
    painter_->setRenderHint(QPainter::Antialiasing, false);
  }
  return *painter_;
}

void ImageSurface::EndPainting() {
  if (painter_) {
    // A painter made later in the same place must set its font.
    if (LastTextFont().painter == painter_.get()) LastTextFont().painter = nullptr;
    painter_->end();
    painter_.reset();
  }
}

const QImage& ImageSurface::Image() {
  if (keeping_) {
    // Read in the middle of a kept drawing: what was noted is painted, and
    // the rest of the drawing is painted as it comes.
    keeping_ = false;
    keepingBroken_ = true;
    TakeMatched();
    std::vector<NotedDrawing> noted = std::move(noted_);
    noted_.clear();
    PaintNoted(noted);
    keptValid_ = false;
  }
  EndPainting();
  return image_;
}

bool ImageSurface::PaintNow() {
  if (keeping_) return false;
  keptValid_ = false;  // the image no longer holds the kept drawing alone
  return true;
}

void ImageSurface::Note(NotedDrawing d) {
  // Only what the figure is drawn with counts: the same figure after
  // another pen or font was left behind is the same drawing.
  using Kind = NotedDrawing::Kind;
  DrawState& s = d.state;
  if (d.kind == Kind::Clear) {
    s.backColor = BackColor();
    s.picture = Picture();
  } else {
    s.scaleLeft = ScaleLeft();
    s.scaleTop = ScaleTop();
    s.scaleWidth = ScaleWidth();
    s.scaleHeight = ScaleHeight();
  }
  if (d.kind == Kind::Text) {
    s.foreColor = ForeColor();
    s.fontName = FontName();
    s.fontSize = FontSize();
    s.cellHeight = FontCellHeight();
    s.textAngle = TextAngle();
    s.fontBold = FontBold();
    s.fontItalic = FontItalic();
  }
  // NotedStateIsCurrent reads back these fields and no others.
  if (d.kind == Kind::Line || d.kind == Kind::Ellipse) {
    // A line has its own colour; text copies; a picture has its own mode.
    if (d.kind == Kind::Ellipse) s.foreColor = ForeColor();
    s.drawStyle = DrawStyle();
    s.drawWidth = DrawWidth();
    s.drawMode = DrawMode();
    // Only boxes and ellipses fill.
    if (d.kind == Kind::Ellipse || d.form != static_cast<int>(LineForm::Line)) {
      s.fillColor = FillColor();
      s.fillStyle = FillStyle();
    }
  }
  // Every drawing is first matched against the kept one in place
  // (MatchKept): one noted differs from it, and so does the drawing.
  TakeMatched();
  noted_.push_back(std::move(d));
}

namespace {
// The same pixels for a picture means the same picture object.
bool SamePicture(const QImage& a, const QImage& b) {
  return a.isNull() == b.isNull() && (a.isNull() || a.cacheKey() == b.cacheKey());
}
}  // namespace

bool ImageSurface::NotedStateIsCurrent(NotedDrawing::Kind kind, int form, const DrawState& s) const {
  // The fields Note records for the kind; the others are left as a new
  // state has them in every note of that kind.
  using Kind = NotedDrawing::Kind;
  if (kind == Kind::Clear) return s.backColor == BackColor() && SamePicture(s.picture, Picture());
  if (s.scaleLeft != ScaleLeft() || s.scaleTop != ScaleTop() || s.scaleWidth != ScaleWidth() ||
      s.scaleHeight != ScaleHeight())
    return false;
  if (kind == Kind::Text)
    return s.foreColor == ForeColor() && s.fontSize == FontSize() && s.cellHeight == FontCellHeight() &&
           s.textAngle == TextAngle() && s.fontBold == FontBold() && s.fontItalic == FontItalic() &&
           s.fontName == FontName();
  if (kind == Kind::Line || kind == Kind::Ellipse) {
    if (kind == Kind::Ellipse && s.foreColor != ForeColor()) return false;
    if (s.drawStyle != DrawStyle() || s.drawWidth != DrawWidth() || s.drawMode != DrawMode()) return false;
    if (kind == Kind::Ellipse || form != static_cast<int>(LineForm::Line))
      return s.fillColor == FillColor() && s.fillStyle == FillStyle();
  }
  return true;
}

bool ImageSurface::MatchKept(NotedDrawing::Kind kind, const double (&a)[6], int form, unsigned color,
                             const std::string* text, const QImage* picture) {
  if (!matching_ || matched_ >= kept_.size()) return false;
  const NotedDrawing& k = kept_[matched_];
  if (k.kind != kind || k.form != form || k.color != color) return false;
  // Bit for bit, without a branch per coordinate: a coordinate equal only
  // as a number (-0 for 0) makes a different drawing, painted again.
  uint64_t differ = 0;
  for (size_t i = 0; i < 6; ++i) differ |= std::bit_cast<uint64_t>(k.a[i]) ^ std::bit_cast<uint64_t>(a[i]);
  if (differ != 0) return false;
  if (text && k.text != *text) return false;
  if (picture && !SamePicture(k.picture, *picture)) return false;
  if (!NotedStateIsCurrent(kind, form, k.state)) return false;
  ++matched_;
  return true;
}

void ImageSurface::TakeMatched() {
  if (!matching_) return;
  matching_ = false;
  noted_.assign(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(matched_));
}

void ImageSurface::BeginKeeping() {
  keeping_ = true;
  keepingBroken_ = false;
  noted_.clear();
  matching_ = keptValid_;
  matched_ = 0;
}

bool ImageSurface::EndKeeping() {
  if (!keeping_) {
    // Never begun, or painted as it came: the image holds no kept drawing.
    keepingBroken_ = false;
    noted_.clear();
    keptValid_ = false;
    return true;
  }
  keeping_ = false;
  // The kept drawing, valid only when it began by clearing the whole
  // surface (it then paints the same image over any image, its own above
  // all), made again from first to last.
  if (matching_ && matched_ == kept_.size()) {
    matching_ = false;
    return false;
  }
  TakeMatched();
  const bool whole = !noted_.empty() && noted_.front().kind == NotedDrawing::Kind::Clear;
  PaintNoted(noted_);
  kept_.swap(noted_);
  noted_.clear();
  keptValid_ = whole;
  return true;
}

void ImageSurface::PaintNoted(const std::vector<NotedDrawing>& drawings) {
  if (drawings.empty()) return;
  const DrawState now = CurrentDrawState();
  for (const NotedDrawing& d : drawings) {
    UseDrawState(d.state);
    switch (d.kind) {
      case NotedDrawing::Kind::Line:
        DrawLine(d.a[0], d.a[1], d.a[2], d.a[3], static_cast<LineForm>(d.form), d.color);
        break;
      case NotedDrawing::Kind::Ellipse:
        DrawEllipse(d.a[0], d.a[1], d.a[2], d.a[3], d.form != 0, d.a[4], d.a[5]);
        break;
      case NotedDrawing::Kind::Text:
        DrawText(d.a[0], d.a[1], d.text, d.form != 0);
        break;
      case NotedDrawing::Kind::Picture:
        DrawPicture(d.picture, d.a[0], d.a[1], d.a[2], d.a[3], d.form);
        break;
      case NotedDrawing::Kind::Clear:
        Clear();
        break;
    }
  }
  UseDrawState(now);
}

unsigned ImageSurface::Pixel(int px, int py) {
  const QImage& im = Image();
  if (px < 0 || py < 0 || px >= im.width() || py >= im.height()) return 0;
  return FromQColor(QColor(im.pixel(px, py)));
}

void ImageSurface::Resize(int widthPx, int heightPx) {
  // Noted drawings are in the old size's pixels: painted first.
  if (keeping_) Image();
  keptValid_ = false;
  EndPainting();
  QImage old = image_;
  Surface::Resize(widthPx, heightPx);
  image_ = QImage(WidthPx(), HeightPx(), QImage::Format_RGB32);
  image_.setDotsPerMeterX(kDotsPerMeter);
  image_.setDotsPerMeterY(kDotsPerMeter);
  image_.fill(ToQColor(BackColor()));
  QPainter p(&image_);
  p.drawImage(0, 0, old);
}

template <class F>
void ImageSurface::Paint(int drawMode, const QRect& bounds, F&& paint) {
  if (drawMode == 11) return;  // nop: the pixels stay as they are
  if (drawMode == 13) {
    // Each figure sets the pen and brush it uses and leaves the transform
    // as it found it: no save and restore per figure (a map draws tens of
    // thousands of boxes).
    paint(Painter());
    return;
  }
  const QRect b = bounds & image_.rect();
  if (b.isEmpty()) return;
  EndPainting();
  // The figure is drawn alone on a clear layer; its opaque pixels are the pen.
  QImage layer(b.size(), QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  {
    QPainter lp(&layer);
    lp.setRenderHint(QPainter::Antialiasing, false);
    lp.translate(-b.left(), -b.top());
    paint(lp);
  }
  for (int y = 0; y < b.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
    QRgb* dst = reinterpret_cast<QRgb*>(image_.scanLine(y + b.top())) + b.left();
    for (int x = 0; x < b.width(); ++x) {
      if (qAlpha(src[x]) < 128) continue;
      dst[x] = 0xFF000000u | CombineDrawMode(drawMode, src[x], dst[x]);
    }
  }
}

namespace {
// How far beyond its geometry a figure drawn with a wide pen may set
// pixels, as the distance of their centres: half the pen's width, and a
// margin for the rasteriser's rounding (to 1/64 pixel). A fill alone keeps
// within its figure. (A one-pixel pen steps onto pixels round a small
// figure by amounts of its own; such figures are cheap to draw and are
// always drawn.) The curves Qt draws an ellipse with bulge past it by less
// than a thousandth of its radius.
constexpr double kRoundingReach = 0.25;
double WidePenReach(int width) { return width / 2.0 + kRoundingReach; }
constexpr double kCurveBulge = 1.001;

QPen MakePen(unsigned color, int width, int drawStyle) {
  QPen pen(ToQColor(color));
  if (width <= 1) {
    pen.setWidth(1);
    pen.setCosmetic(true);
    static const QVector<qreal> kDash = {18, 6}, kDot = {3, 3}, kDashDot = {9, 6, 3, 6},
                                kDashDotDot = {9, 3, 3, 3, 3, 3};
    const QVector<qreal>* pattern = drawStyle == 1   ? &kDash
                                    : drawStyle == 2 ? &kDot
                                    : drawStyle == 3 ? &kDashDot
                                    : drawStyle == 4 ? &kDashDotDot
                                                     : nullptr;
    if (pattern) {
      pen.setDashPattern(*pattern);
      pen.setCapStyle(Qt::FlatCap);
    } else {
      pen.setCapStyle(Qt::SquareCap);  // the end point is drawn too
    }
  } else {
    pen.setWidth(width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  }
  return pen;
}
}  // namespace

void ImageSurface::DrawLine(double x1, double y1, double x2, double y2, LineForm form, unsigned color) {
  if (!PaintNow()) {
    if (MatchKept(NotedDrawing::Kind::Line, {x1, y1, x2, y2, 0, 0}, static_cast<int>(form), color)) return;
    NotedDrawing d;
    d.kind = NotedDrawing::Kind::Line;
    d.a[0] = x1, d.a[1] = y1, d.a[2] = x2, d.a[3] = y2;
    d.form = static_cast<int>(form);
    d.color = color;
    return Note(std::move(d));
  }
  const int w = DrawWidth(), style = DrawStyle();
  const double dx1 = ToPixelX(x1), dy1 = ToPixelY(y1), dx2 = ToPixelX(x2), dy2 = ToPixelY(y2);
  if (!std::isfinite(dx1 + dy1 + dx2 + dy2)) return;

  if (form == LineForm::Line) {
    if (style == 5) return;
    QPointF a(dx1, dy1), b(dx2, dy2);
    const double m = w + 4;
    if (!ClipSegment(a, b, -m, -m, WidthPx() + m, HeightPx() + m)) return;
    // Through the centres of the pixels the end points fall on.
    a = QPointF(PixelIndex(a.x()) + 0.5, PixelIndex(a.y()) + 0.5);
    b = QPointF(PixelIndex(b.x()) + 0.5, PixelIndex(b.y()) + 0.5);
    // (The painter puts a line of no length on the pixel after its own: such
    // lines are left to it.)
    if (w == 1 && (style == 0 || style == 6) && DrawMode() == 13 && (a.x() == b.x()) != (a.y() == b.y()) &&
        FillSolidLine(a, b, color))
      return;
    if (w == 1 && style >= 1 && style <= 4 && a != b) {
      // Dashes have flat ends: reach half a pixel further each way so the
      // pattern starts on the first pixel and the last one is drawn too.
      const QPointF d = b - a;
      const QPointF half = d / (2 * std::hypot(d.x(), d.y()));
      a -= half;
      b += half;
    }
    if (DrawMode() == 13 && w >= 2) {
      const double reach = WidePenReach(w);
      if (AlreadyPainted(a, b, reach, color)) return;
    }
    const QRect bounds = QRectF(a, b).normalized().toAlignedRect().adjusted(-w - 2, -w - 2, w + 2, w + 2);
    const QPen pen = MakePen(color, w, style);
    Paint(DrawMode(), bounds, [&](QPainter& p) {
      p.setPen(pen);
      p.drawLine(a, b);
    });
    return;
  }

  // The box covers the pixels from the one of its first corner to the one of
  // its opposite corner, both included.
  const int m = w + 2;
  auto clampX = [&](double d) { return std::clamp(PixelIndex(Clamp(d)), -m, WidthPx() + m); };
  auto clampY = [&](double d) { return std::clamp(PixelIndex(Clamp(d)), -m, HeightPx() + m); };
  const int l = clampX(std::min(dx1, dx2)), r = clampX(std::max(dx1, dx2));
  const int t = clampY(std::min(dy1, dy2)), b = clampY(std::max(dy1, dy2));
  const QRect box(QPoint(l, t), QPoint(r, b));

  if (form == LineForm::BoxFill) {
    Paint(DrawMode(), box, [&](QPainter& p) { p.fillRect(box, ToQColor(color)); });
    return;
  }

  const int fillStyle = FillStyle();
  const unsigned fill = FillColor();
  if (DrawMode() == 13 && (fillStyle == 0 || fillStyle == 1) && style != 5 && !(w == 1 && style >= 1 && style <= 4) &&
      FillSolidBox(box, fillStyle == 0, fill, style == 6 ? 0 : (w - 1) / 2, w, color))
    return;
  Paint(DrawMode(), box.adjusted(-m, -m, m, m), [&](QPainter& p) {
    if (fillStyle != 1) p.fillRect(box, QBrush(ToQColor(fill), FillPattern(fillStyle)));
    if (style == 5) return;
    if (w == 1 && style >= 1 && style <= 4) {
      p.setPen(MakePen(color, 1, style));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRect(l, t, r - l, b - t));  // the outline runs through l..r and t..b
      return;
    }
    const int g = style == 6 ? 0 : (w - 1) / 2;
    const QRect ring = box.adjusted(-g, -g, g, g);
    const QColor c = ToQColor(color);
    if (2 * w >= ring.width() || 2 * w >= ring.height()) {
      p.fillRect(ring, c);
      return;
    }
    p.fillRect(QRect(ring.left(), ring.top(), ring.width(), w), c);
    p.fillRect(QRect(ring.left(), ring.bottom() - w + 1, ring.width(), w), c);
    p.fillRect(QRect(ring.left(), ring.top() + w, w, ring.height() - 2 * w), c);
    p.fillRect(QRect(ring.right() - w + 1, ring.top() + w, w, ring.height() - 2 * w), c);
  });
}

uchar* ImageSurface::DirectPixels() {
  // The painter is begun on this very image (it detached it then); pixels
  // are written where it writes them, in the order it would have.
  QPainter& p = Painter();
  if (!image_.isDetached() || image_.format() != QImage::Format_RGB32 || p.transform().type() != QTransform::TxNone ||
      p.hasClipping())
    return nullptr;
  return image_.bits();
}

bool ImageSurface::AlreadyPainted(QPointF a, QPointF b, double reach, unsigned color) {
  // The pixels whose centres lie in the box round the reach, within the
  // image (a pixel outside it cannot change); of those, the ones whose
  // centres lie within reach of the segment.
  const QRectF around = QRectF(a, b).normalized().adjusted(-reach, -reach, reach, reach);
  const QRectF box = around & QRectF(-1, -1, WidthPx() + 2, HeightPx() + 2);
  if (!std::isfinite(a.x() + a.y() + b.x() + b.y() + reach) || box.isEmpty()) return false;
  const int x0 = std::max(0, int(std::ceil(box.left() - 0.5)));
  const int x1 = std::min(WidthPx() - 1, int(std::floor(box.right() - 0.5)));
  const int y0 = std::max(0, int(std::ceil(box.top() - 0.5)));
  const int y1 = std::min(HeightPx() - 1, int(std::floor(box.bottom() - 0.5)));
  if (x1 < x0 || y1 < y0 || qint64(x1 - x0 + 1) * (y1 - y0 + 1) > 1024) return false;
  const uchar* bits = DirectPixels();
  if (!bits) return false;
  const QRgb want = 0xFF000000u | ToQColor(color).rgb();
  const qsizetype stride = image_.bytesPerLine();
  const double dx = b.x() - a.x(), dy = b.y() - a.y(), length2 = dx * dx + dy * dy, reach2 = reach * reach;
  for (int y = y0; y <= y1; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(bits + y * stride);
    for (int x = x0; x <= x1; ++x) {
      if (row[x] == want) continue;
      // The distance of the pixel's centre from the nearest point of the segment.
      const double px = x + 0.5 - a.x(), py = y + 0.5 - a.y();
      const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
      const double ex = px - t * dx, ey = py - t * dy;
      if (ex * ex + ey * ey <= reach2) return false;
    }
  }
  return true;
}

namespace {
// The image's pixel of a colour 0x00BBGGRR, as QColor(...).rgb() gives it.
QRgb OpaquePixel(unsigned bgr) { return qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }
}  // namespace

bool ImageSurface::FillSolidBox(const QRect& box, bool filled, unsigned fill, int grow, int w, unsigned color) {
  uchar* bits = DirectPixels();
  if (!bits) return false;
  const int width = image_.width(), height = image_.height();
  const qsizetype stride = image_.bytesPerLine();
  // Each part of the box cut to the image (tens of thousands of boxes a
  // drawing: no QColor, no QRect arithmetic per part).
  auto fillRect = [&](const QRect& r, unsigned c) {
    const int l = std::max(r.left(), 0), t = std::max(r.top(), 0);
    const int rt = std::min(r.right(), width - 1), b = std::min(r.bottom(), height - 1);
    if (l > rt || t > b) return;
    const QRgb v = OpaquePixel(c);
    for (int y = t; y <= b; ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
      std::fill(row + l, row + rt + 1, v);
    }
  };
  if (filled) fillRect(box, fill);
  const QRect ring = box.adjusted(-grow, -grow, grow, grow);
  if (2 * w >= ring.width() || 2 * w >= ring.height()) {
    fillRect(ring, color);
    return true;
  }
  fillRect(QRect(ring.left(), ring.top(), ring.width(), w), color);
  fillRect(QRect(ring.left(), ring.bottom() - w + 1, ring.width(), w), color);
  fillRect(QRect(ring.left(), ring.top() + w, w, ring.height() - 2 * w), color);
  fillRect(QRect(ring.right() - w + 1, ring.top() + w, w, ring.height() - 2 * w), color);
  return true;
}

bool ImageSurface::FillSolidLine(QPointF a, QPointF b, unsigned color) {
  uchar* bits = DirectPixels();
  if (!bits) return false;
  // The pen's square caps reach half a pixel past both centres: the line
  // covers the pixels of both ends and all between.
  const int x0 = int(std::floor(std::min(a.x(), b.x()))), x1 = int(std::floor(std::max(a.x(), b.x())));
  const int y0 = int(std::floor(std::min(a.y(), b.y()))), y1 = int(std::floor(std::max(a.y(), b.y())));
  const QRect r = QRect(QPoint(x0, y0), QPoint(x1, y1)) & image_.rect();
  if (r.isEmpty()) return true;
  const QRgb v = OpaquePixel(color);
  const qsizetype stride = image_.bytesPerLine();
  for (int y = r.top(); y <= r.bottom(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
    std::fill(row + r.left(), row + r.right() + 1, v);
  }
  return true;
}

void ImageSurface::DrawEllipse(double cx, double cy, double rxPx, double ryPx, bool arc, double start,
                               double end) {
  if (!PaintNow()) {
    if (MatchKept(NotedDrawing::Kind::Ellipse, {cx, cy, rxPx, ryPx, start, end}, arc ? 1 : 0, 0)) return;
    NotedDrawing d;
    d.kind = NotedDrawing::Kind::Ellipse;
    d.a[0] = cx, d.a[1] = cy, d.a[2] = rxPx, d.a[3] = ryPx, d.a[4] = start, d.a[5] = end;
    d.form = arc ? 1 : 0;
    return Note(std::move(d));
  }
  const int w = DrawWidth(), style = DrawStyle();
  const QPointF c(ToPixelX(cx), ToPixelY(cy));
  const double reach = std::max(rxPx, ryPx) + w + 2;
  if (!std::isfinite(reach + c.x() + c.y()) || c.x() + reach < 0 || c.y() + reach < 0 || c.x() - reach > WidthPx() ||
      c.y() - reach > HeightPx())
    return;
  double rx = rxPx, ry = ryPx;
  if (style == 6 && w > 1) {  // inside solid: the wide pen stays within the figure
    rx = std::max(0.0, rx - w / 2.0);
    ry = std::max(0.0, ry - w / 2.0);
  }
  const QRectF rect(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry);
  const QRect bounds = QRectF(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach).toAlignedRect();
  bool closed = false;
  const QPainterPath path = arc ? ArcPath(rect, start, end, closed) : QPainterPath();
  if (DrawMode() == 13) {
    // One colour for all it can set: the pen's, the fill's, or both when
    // they are the same (a pattern sets some pixels of its box, in its colour).
    const bool stroked = style != 5, filled = FillStyle() != 1 && (!arc || closed);
    if ((stroked ? w >= 2 : filled) && (!stroked || !filled || ForeColor() == FillColor())) {
      const double r = std::max(rxPx, ryPx) * kCurveBulge + (stroked ? WidePenReach(w) : kRoundingReach);
      if (AlreadyPainted(c, c, r, stroked ? ForeColor() : FillColor())) return;
    }
  }
  const QPen pen = style == 5 ? QPen(Qt::NoPen) : MakePen(ForeColor(), w, style);
  const QBrush brush = FillStyle() == 1 ? QBrush(Qt::NoBrush) : QBrush(ToQColor(FillColor()), FillPattern(FillStyle()));

  if (!arc) {
    Paint(DrawMode(), bounds, [&](QPainter& p) {
      p.setPen(pen);
      p.setBrush(brush);
      p.drawEllipse(rect);
    });
    return;
  }
  Paint(DrawMode(), bounds, [&](QPainter& p) {
    p.setPen(pen);
    p.setBrush(closed ? brush : QBrush(Qt::NoBrush));
    p.drawPath(path);
  });
}

void ImageSurface::DrawText(double x, double y, const std::string& text, bool newline) {
  if (!PaintNow()) {
    if (MatchKept(NotedDrawing::Kind::Text, {x, y, 0, 0, 0, 0}, newline ? 1 : 0, 0, &text)) return;
    NotedDrawing d;
    d.kind = NotedDrawing::Kind::Text;
    d.a[0] = x, d.a[1] = y;
    d.form = newline ? 1 : 0;
    d.text = text;
    return Note(std::move(d));
  }
  const QPointF at(Clamp(ToPixelX(x)), Clamp(ToPixelY(y)));
  if (!std::isfinite(at.x() + at.y())) return;
  const QFontMetricsF& fm = Metrics();
  const QFont font = CurrentFont();
  QPainter& p = Painter();
  PainterFont& last = LastTextFont();
  if (last.painter != &p || !(last.font == font)) {
    p.setFont(font);
    last.painter = &p;
    last.font = font;
  }
  p.setPen(ToQColor(ForeColor()));
  QTransform turn = QTransform::fromTranslate(at.x(), at.y());
  turn.rotate(-TextAngle());  // counter-clockwise on the surface
  p.setTransform(turn);
  if (TextAngle() == 0) {
    double top = 0;
    for (const QStaticText& line : LaidOutLines(fm, font, p.font(), text)) {
      p.drawStaticText(QPointF(0, top), line);
      top += fm.height();
    }
  } else {
    double baseline = fm.ascent();
    for (const QString& line : TextLines(text)) {
      p.drawText(QPointF(0, baseline), line);
      baseline += fm.height();
    }
  }
  p.resetTransform();
}

void ImageSurface::DrawPicture(const QImage& picture, double x, double y, double w, double h, int drawMode) {
  if (!PaintNow()) {
    if (MatchKept(NotedDrawing::Kind::Picture, {x, y, w, h, 0, 0}, drawMode, 0, nullptr, &picture)) return;
    NotedDrawing d;
    d.kind = NotedDrawing::Kind::Picture;
    d.a[0] = x, d.a[1] = y, d.a[2] = w, d.a[3] = h;
    d.form = drawMode;
    d.picture = picture;
    return Note(std::move(d));
  }
  const double dx1 = ToPixelX(x), dx2 = ToPixelX(x + w), dy1 = ToPixelY(y), dy2 = ToPixelY(y + h);
  if (!std::isfinite(dx1 + dx2 + dy1 + dy2)) return;
  const int l = PixelIndex(Clamp(std::min(dx1, dx2))), r = PixelIndex(Clamp(std::max(dx1, dx2)));
  const int t = PixelIndex(Clamp(std::min(dy1, dy2))), b = PixelIndex(Clamp(std::max(dy1, dy2)));
  if (r <= l || b <= t) return;
  // A width or height against the scale's direction turns the picture round.
  const QImage pic = picture.convertToFormat(QImage::Format_RGB32).mirrored(dx2 < dx1, dy2 < dy1);
  const QRect dest(l, t, r - l, b - t);
  Paint(drawMode, dest, [&](QPainter& p) {
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(dest, pic);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  });
}

void ImageSurface::Clear() {
  if (!PaintNow()) {
    if (MatchKept(NotedDrawing::Kind::Clear, {0, 0, 0, 0, 0, 0}, 0, 0)) return;
    NotedDrawing d;
    d.kind = NotedDrawing::Kind::Clear;
    return Note(std::move(d));
  }
  QPainter& p = Painter();
  p.fillRect(image_.rect(), ToQColor(BackColor()));
  if (HasPicture()) p.drawImage(0, 0, Picture());
}

// --------------------------------------------------------------------------
// RecordingSurface

RecordingSurface::Call RecordingSurface::Snapshot(const std::string& op, std::vector<double> args) const {
  Call c;
  c.op = op;
  c.args = std::move(args);
  c.color = ForeColor();
  c.fillColor = FillColor();
  c.fillStyle = FillStyle();
  c.drawStyle = DrawStyle();
  c.drawWidth = DrawWidth();
  c.drawMode = DrawMode();
  c.fontName = FontName();
  c.fontSize = FontSize();
  c.fontBold = FontBold();
  c.fontItalic = FontItalic();
  c.textAngle = TextAngle();
  c.cellHeight = FontCellHeight();
  c.scaleLeft = ScaleLeft();
  c.scaleTop = ScaleTop();
  c.scaleWidth = ScaleWidth();
  c.scaleHeight = ScaleHeight();
  c.widthPx = WidthPx();
  c.heightPx = HeightPx();
  c.twipsPerPixelX = TwipsPerPixelX();
  c.twipsPerPixelY = TwipsPerPixelY();
  return c;
}

std::vector<RecordingSurface::Call> RecordingSurface::Calls(const std::string& op) const {
  std::vector<Call> out;
  for (const Call& c : calls_)
    if (c.op == op) out.push_back(c);
  return out;
}

void RecordingSurface::SetVisible(bool v) {
  Surface::SetVisible(v);
  calls_.push_back(Snapshot("Visible", {v ? 1.0 : 0.0}));
}

void RecordingSurface::Refresh() { calls_.push_back(Snapshot("Refresh", {})); }

void RecordingSurface::ScaleChanged() {
  calls_.push_back(Snapshot("Scale", {ScaleLeft(), ScaleTop(), ScaleWidth(), ScaleHeight()}));
}

void RecordingSurface::DrawLine(double x1, double y1, double x2, double y2, LineForm form, unsigned color) {
  Call c = Snapshot(form == LineForm::Line ? "Line" : form == LineForm::Box ? "Box" : "BoxFill",
                    {x1, y1, x2, y2});
  c.color = color;
  calls_.push_back(std::move(c));
}

void RecordingSurface::DrawEllipse(double cx, double cy, double rxPx, double ryPx, bool arc, double start,
                                   double end) {
  if (arc) calls_.push_back(Snapshot("Arc", {cx, cy, rxPx, ryPx, start, end}));
  else calls_.push_back(Snapshot("Circle", {cx, cy, rxPx, ryPx}));
}

void RecordingSurface::DrawText(double x, double y, const std::string& text, bool newline) {
  Call c = Snapshot(newline ? "Print" : "PrintNoNewline", {x, y});
  c.text = text;
  c.textWidth = TextWidth(text);
  c.textHeight = TextHeight(text);
  calls_.push_back(std::move(c));
}

void RecordingSurface::DrawPicture(const QImage& picture, double x, double y, double w, double h,
                                   int drawMode) {
  Call c = Snapshot("PaintPicture", {x, y, w, h});
  c.drawMode = drawMode;
  c.picture = picture;  // shares the pixels; a page composed here is replayed from it
  calls_.push_back(std::move(c));
}

void RecordingSurface::Clear() { calls_.push_back(Snapshot("Cls", {})); }

}  // namespace platform
