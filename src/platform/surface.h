#pragma once
// The drawing surface: the picture-box model every map, diagram and page tile
// is drawn through. A surface has a size in pixels (and in twips), a user
// scale that maps (ScaleLeft, ScaleTop)-(ScaleLeft + ScaleWidth,
// ScaleTop + ScaleHeight) onto the whole surface (widths and heights may be
// negative to turn an axis round), a current point, a pen, a fill and a font.
// Colours are 0x00BBGGRR.
//
// Pixel rules, so drawings can be checked pixel by pixel at whole-pixel scales:
// - A scale point maps to the device position (x - ScaleLeft) * pixels /
//   ScaleWidth; whole device positions are pixel edges, and a point lands on
//   the pixel whose left (top) edge is at or before it.
// - Lines and boxes include both end points: Line (0,0)-(4,0) at one pixel per
//   unit sets pixels 0 to 4, and a box (0,0)-(1,1) at 2 pixels per unit covers
//   pixels 0 to 2 both ways. Neighbouring boxes therefore share their edge.
// - A box outline of DrawWidth w lies inside the box for draw style 6 (inside
//   solid) and is centred on the edge for the other styles.
// - Dash styles 1 to 4 apply to a draw width of 1; wider pens draw solid.
// - Draw modes 1 to 16 combine the pen with the pixels already there, bit by
//   bit (13 copies, 7 xors, 6 inverts, 11 leaves them alone). Text is always
//   copied in the fore colour, whatever the draw mode.
#include <QFont>
#include <QImage>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;
class QFontMetricsF;

namespace platform {

enum class LineForm { Line, Box, BoxFill };  // Line, Line ... B, Line ... BF

// The draw modes by number, as the pen raster operations combine them.
// Works on 24-bit colours; the high byte of the result is 0.
unsigned CombineDrawMode(int drawMode, unsigned pen, unsigned dest);

class Surface {
 public:
  // Twips per pixel default to a 96 dpi surface (15 twips to the pixel).
  Surface(int widthPx, int heightPx, double twipsPerPixelX = 15, double twipsPerPixelY = 15);
  virtual ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // --- size ---
  int WidthPx() const { return widthPx_; }
  int HeightPx() const { return heightPx_; }
  double Width() const { return widthPx_ * tppX_; }  // twips
  double Height() const { return heightPx_ * tppY_; }
  double TwipsPerPixelX() const { return tppX_; }
  double TwipsPerPixelY() const { return tppY_; }
  // A user scale is kept; the default scale follows the new size.
  virtual void Resize(int widthPx, int heightPx);

  // --- scale ---
  // (x1, y1) becomes the top-left corner and (x2, y2) the bottom-right one.
  // A scale without width or height is refused and the old one kept.
  void Scale(double x1, double y1, double x2, double y2);
  void ScaleDefault();  // twips from the top-left corner
  double ScaleLeft() const { return scaleLeft_; }
  double ScaleTop() const { return scaleTop_; }
  double ScaleWidth() const { return scaleWidth_; }
  double ScaleHeight() const { return scaleHeight_; }
  void SetScaleLeft(double v);
  void SetScaleTop(double v);
  void SetScaleWidth(double v);   // 0 is refused
  void SetScaleHeight(double v);  // 0 is refused

  // --- conversions between scale units and pixels ---
  double ToPixelX(double x) const;      // device position of a scale point
  double ToPixelY(double y) const;
  double FromPixelX(double px) const;   // scale point of a device position
  double FromPixelY(double py) const;
  double ScaleXToPixels(double w) const;  // a width; the sign follows ScaleWidth
  double ScaleYToPixels(double h) const;
  double PixelsToScaleX(double px) const;
  double PixelsToScaleY(double px) const;

  // --- current point ---
  double CurrentX() const {
    if (advance_.pending) TakeAdvance();
    return currentX_;
  }
  double CurrentY() const { return currentY_; }
  void SetCurrentX(double x) { MoveX(x); }
  void SetCurrentY(double y) { currentY_ = y; }

  // --- pen and fill ---
  unsigned ForeColor() const { return foreColor_; }
  unsigned FillColor() const { return fillColor_; }
  unsigned BackColor() const { return backColor_; }
  int FillStyle() const { return fillStyle_; }
  int DrawStyle() const { return drawStyle_; }
  int DrawWidth() const { return drawWidth_; }
  int DrawMode() const { return drawMode_; }
  void SetForeColor(unsigned c) { foreColor_ = c & 0xFFFFFF; }
  void SetFillColor(unsigned c) { fillColor_ = c & 0xFFFFFF; }
  // As a picture box does, a new back colour clears the surface to it.
  void SetBackColor(unsigned c);
  void SetFillStyle(int s);  // clamped to 0..7
  void SetDrawStyle(int s);  // clamped to 0..6
  void SetDrawWidth(int w);  // at least 1
  void SetDrawMode(int m);   // clamped to 1..16

  // --- font ---
  const std::string& FontName() const { return fontName_; }
  double FontSize() const { return fontSize_; }  // points
  bool FontBold() const { return fontBold_; }
  bool FontItalic() const { return fontItalic_; }
  double TextAngle() const { return textAngle_; }  // degrees, counter-clockwise
  void SetFontName(const std::string& name);
  void SetFontSize(double points);  // sizes of 0 and below are refused; clears the cell height
  void SetFontBold(bool b);
  void SetFontItalic(bool i);
  void SetTextAngle(double degrees);
  // Sizes the font by its cell height (ascent + descent) in twips instead of
  // by FontSize, until FontSize is set again or this is given 0.
  void SetFontCellHeight(double twips);
  double FontCellHeight() const { return cellHeightTwips_; }
  // The font text is drawn and measured with, sized for this surface.
  QFont CurrentFont() const;

  // --- drawing; every position is in scale units ---
  // Draws from (x1, y1) to (x2, y2) and leaves the current point at (x2, y2).
  // Box fills per FillStyle/FillColor and outlines per the pen; BoxFill fills
  // with the line colour. The colour defaults to ForeColor.
  void Line(double x1, double y1, double x2, double y2, LineForm form = LineForm::Line,
            std::optional<unsigned> color = std::nullopt);
  // A circle or ellipse about (cx, cy). The radius is in horizontal units;
  // aspect is height / width: below 1 the radius is the horizontal one, from
  // 1 up the vertical one. Full figures fill per FillStyle/FillColor.
  void Circle(double cx, double cy, double radius, double aspect = 1.0);
  // An arc from start to end (radians, counter-clockwise from 3 o'clock as
  // seen on the surface). A negative angle also draws the radius to that end;
  // with both negative the closed piece is filled.
  void Circle(double cx, double cy, double radius, double start, double end, double aspect = 1.0);
  // Text with its top-left corner at the current point, turned by TextAngle
  // about that corner. Print then moves the current point to the start of the
  // next line (CurrentX = ScaleLeft, CurrentY one text height lower);
  // PrintNoNewline moves CurrentX past the text.
  void Print(const std::string& text);
  void PrintNoNewline(const std::string& text);
  // Unturned extents of the text in scale units (never negative): the widest
  // line and the height of all lines.
  double TextWidth(const std::string& text) const;
  double TextHeight(const std::string& text) const;
  // Stretches the whole picture over the rectangle with its top-left corner
  // at (x, y), w by h scale units; the picture's pixels are the pen of drawMode.
  void PaintPicture(const QImage& picture, double x, double y, double w, double h, int drawMode = 13);
  // Fills with BackColor, shows the background picture, current point to (0, 0).
  void Cls();
  // The background picture, drawn unscaled at the top-left corner; setting or
  // removing it clears the surface.
  void SetPicture(const QImage& picture);
  void ClearPicture();
  bool HasPicture() const { return !picture_.isNull(); }

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v) { visible_ = v; }
  // Shows what was drawn wherever the surface is on view.
  virtual void Refresh() {}

 protected:
  // The drawings, after the surface has checked and converted the arguments.
  // Positions are in scale units; the pen, fill and font are those current.
  virtual void DrawLine(double x1, double y1, double x2, double y2, LineForm form, unsigned color) = 0;
  // rx, ry in pixels (never negative); start/end in radians as given to Circle.
  virtual void DrawEllipse(double cx, double cy, double rxPx, double ryPx, bool arc, double start,
                           double end) = 0;
  virtual void DrawText(double x, double y, const std::string& text, bool newline) = 0;
  virtual void DrawPicture(const QImage& picture, double x, double y, double w, double h, int drawMode) = 0;
  // Fill with BackColor and draw the background picture.
  virtual void Clear() = 0;
  virtual void ScaleChanged() {}
  const QImage& Picture() const { return picture_; }
  // What the drawings read of the surface besides their arguments: the pen,
  // the fill, the back colour and picture, the scale and the font. A drawing
  // noted to be made later (ImageSurface's kept drawings) is made in the
  // state it was asked for in, put back for it without any of the setters'
  // side effects (a back colour or picture set clears the surface).
  struct DrawState {
    unsigned foreColor = 0, fillColor = 0, backColor = 0;
    int fillStyle = 0, drawStyle = 0, drawWidth = 0, drawMode = 0;
    double scaleLeft = 0, scaleTop = 0, scaleWidth = 1, scaleHeight = 1;
    std::string fontName;
    double fontSize = 0, cellHeight = 0, textAngle = 0;
    bool fontBold = false, fontItalic = false;
    QImage picture;
    // The same pixels for a picture means the same picture object.
    bool operator==(const DrawState& o) const;
  };
  DrawState CurrentDrawState() const;
  void UseDrawState(const DrawState& s);
  const QFontMetricsF& Metrics() const;
  // The current font's line height and ascent in pixels, read once per font.
  double LineHeightPx() const;
  double AscentPx() const;
  void SetSize(int widthPx, int heightPx);  // at least 1 by 1; a default scale follows

 private:
  void FontChanged();

  int widthPx_, heightPx_;
  double tppX_, tppY_;
  double scaleLeft_ = 0, scaleTop_ = 0, scaleWidth_ = 1, scaleHeight_ = 1;
  bool userScale_ = false;
  mutable double currentX_ = 0;
  double currentY_ = 0;
  unsigned foreColor_ = 0, fillColor_ = 0, backColor_ = 0xFFFFFF;
  int fillStyle_ = 1, drawStyle_ = 0, drawWidth_ = 1, drawMode_ = 13;
  std::string fontName_ = "Arial";
  double fontSize_ = 8.25;
  bool fontBold_ = false, fontItalic_ = false;
  double textAngle_ = 0;
  double cellHeightTwips_ = 0;
  QImage picture_;
  bool visible_ = true;
  // Fonts made for this surface, with their metrics and the widths of the
  // texts measured in them, by everything that sizes the font: a drawing
  // that sets the same font again (a text fitted into every lot) neither
  // makes it nor measures a text anew.
  struct FontKey {
    std::string name;
    bool bold, italic;
    double size, cellHeight, tppY;
    bool operator<(const FontKey& o) const;
  };
  struct MadeFont;
  MadeFont& Made() const;
  // The width in pixels of the widest line of a text in the current font,
  // measured once per font and text.
  double PixelWidth(const std::string& text) const;
  // PrintNoNewline moves the current point past its text, but a page
  // replayed or a label placed sets the point again before it is read:
  // the text is measured only when the point is read, or before the scale
  // or the fonts it is measured by change.
  struct PendingAdvance {
    bool pending = false;
    double fromPx = 0;              // where the text starts, in pixels
    std::string text;
    const MadeFont* font = nullptr;  // the font it was drawn in
  };
  void TakeAdvance() const;
  void MoveX(double x) const {
    advance_.pending = false;
    currentX_ = x;
  }
  mutable PendingAdvance advance_;
  mutable MadeFont* made_ = nullptr;  // the current font's; none until asked for
  mutable std::map<FontKey, std::unique_ptr<MadeFont>> fonts_;
};

// A surface that draws into a QImage: the map panes and the hidden picture
// boxes. Shapes are drawn without smoothing so that they hit whole pixels.
class ImageSurface : public Surface {
 public:
  ImageSurface(int widthPx, int heightPx, double twipsPerPixelX = 15, double twipsPerPixelY = 15);
  ~ImageSurface() override;
  void Resize(int widthPx, int heightPx) override;
  // The drawing so far (pending painting is finished first; a kept drawing
  // under way is painted and kept no longer).
  const QImage& Image();
  unsigned Pixel(int px, int py);  // 0x00BBGGRR; 0 outside the surface

  // A drawing made again and again the same (a window's map redrawn after
  // every load) is painted once. From BeginKeeping the drawings are noted
  // with the state they are made in instead of being painted; EndKeeping
  // paints them, unless they are the very drawings the image holds already
  // from the last kept drawing, which began by clearing the whole surface
  // and nothing has painted over since. True when the image was painted.
  void BeginKeeping();
  bool EndKeeping();

 protected:
  void DrawLine(double x1, double y1, double x2, double y2, LineForm form, unsigned color) override;
  void DrawEllipse(double cx, double cy, double rxPx, double ryPx, bool arc, double start,
                   double end) override;
  void DrawText(double x, double y, const std::string& text, bool newline) override;
  void DrawPicture(const QImage& picture, double x, double y, double w, double h, int drawMode) override;
  void Clear() override;

 private:
  QPainter& Painter();
  void EndPainting();
  // A box of solid colours in copy mode, written straight into the image
  // as the painter would fill it (a map draws tens of thousands): the fill
  // when filled, then the outline of width w around the box grown by grow.
  // False when the painter is in a state that asks for it to draw.
  bool FillSolidBox(const QRect& box, bool filled, unsigned fill, int grow, int w, unsigned color);
  // A one-pixel solid line in copy mode along an axis, between the centres
  // of the pixels a and b, written straight into the image as the painter
  // would stroke it (a map draws thousands). False when the painter's state
  // asks for it to draw.
  bool FillSolidLine(QPointF a, QPointF b, unsigned color);
  // The image's pixels to write into while the painter is on it; nullptr
  // when the painter's state asks for it to draw.
  uchar* DirectPixels();
  // Whether a figure of one colour drawn in copy mode would leave the image
  // as it is: every pixel whose centre lies within reach of the segment a-b
  // (device positions; a point when a is b), all the figure can set, already
  // has that colour. A map seen whole in a small picture draws thousands of
  // figures a pixel or two across onto the same few pixels. Figures reaching
  // over many pixels are not looked at.
  bool AlreadyPainted(QPointF a, QPointF b, double reach, unsigned color);
  // Runs paint on the image in copy mode, or on a layer over bounds that is
  // then combined with the image pixel by pixel in the current draw mode.
  template <class F>
  void Paint(int drawMode, const QRect& bounds, F&& paint);

  QImage image_;
  std::unique_ptr<QPainter> painter_;

  // One drawing noted while keeping: its arguments and the state it is made in.
  struct NotedDrawing {
    enum class Kind { Line, Ellipse, Text, Picture, Clear } kind = Kind::Clear;
    double a[6] = {0, 0, 0, 0, 0, 0};
    int form = 0;  // Line: its LineForm; Ellipse: arc; Text: newline; Picture: drawMode
    unsigned color = 0;
    std::string text;
    QImage picture;
    DrawState state;
  };
  // False when a drawing is to be noted; true when it is painted.
  bool PaintNow();
  // While a kept drawing goes as the last one went: whether this drawing,
  // made in the surface's state now, is the next one of the kept drawing,
  // which then counts as matched. Read in place, field by field as Note
  // would record it, without making a note: a map redrawn unchanged checks
  // thousands of figures. text and picture only for their kinds.
  bool MatchKept(NotedDrawing::Kind kind, const double (&a)[6], int form, unsigned color,
                 const std::string* text = nullptr, const QImage* picture = nullptr);
  // Whether a noted state holds what a drawing of this kind and form made
  // now would be noted with (see Note).
  bool NotedStateIsCurrent(NotedDrawing::Kind kind, int form, const DrawState& s) const;
  void Note(NotedDrawing d);
  void PaintNoted(const std::vector<NotedDrawing>& drawings);
  bool keeping_ = false;
  // Set while noted drawings are painted, and after a kept drawing had to
  // be painted before its end (Image() read during it).
  bool keepingBroken_ = false;
  std::vector<NotedDrawing> noted_;
  // While a kept drawing goes as the last one went: how many of its
  // drawings matched so far (noted_ stays empty), and the copy of those
  // into noted_ once one differs.
  bool matching_ = false;
  size_t matched_ = 0;
  void TakeMatched();
  // The drawings the image holds, valid while nothing else painted on it.
  std::vector<NotedDrawing> kept_;
  bool keptValid_ = false;
};

// A surface that draws nothing and records every drawing with its arguments
// in scale units and the pen and font in force, for tests that check what was
// drawn (texts above all) without looking at pixels. Text extents are
// measured as on an image surface of the same size.
class RecordingSurface : public Surface {
 public:
  struct Call {
    std::string op;  // "Line", "Box", "BoxFill", "Circle", "Arc", "Print", "PrintNoNewline",
                     // "PaintPicture", "Cls", "Scale", "Visible", "Refresh"
    std::vector<double> args;  // scale units (Circle, Arc: cx, cy, rxPx, ryPx[, start, end])
    std::string text;          // Print: the text
    unsigned color = 0;        // the line colour (ForeColor unless given)
    unsigned fillColor = 0;
    int fillStyle = 0, drawStyle = 0, drawWidth = 0, drawMode = 0;
    std::string fontName;
    double fontSize = 0, textAngle = 0, cellHeight = 0;
    bool fontBold = false, fontItalic = false;
    double textWidth = 0, textHeight = 0;  // Print: the text's extents
    QImage picture;                        // PaintPicture: the picture painted
    // The scale the arguments are in: left, top, width, height; and the
    // surface's size in pixels and twips per pixel, to place them anywhere.
    double scaleLeft = 0, scaleTop = 0, scaleWidth = 1, scaleHeight = 1;
    int widthPx = 1, heightPx = 1;
    double twipsPerPixelX = 15, twipsPerPixelY = 15;
  };

  using Surface::Surface;
  const std::vector<Call>& Calls() const { return calls_; }
  std::vector<Call> Calls(const std::string& op) const;
  void ClearCalls() { calls_.clear(); }

  void SetVisible(bool v) override;
  void Refresh() override;

 protected:
  void ScaleChanged() override;
  void DrawLine(double x1, double y1, double x2, double y2, LineForm form, unsigned color) override;
  void DrawEllipse(double cx, double cy, double rxPx, double ryPx, bool arc, double start,
                   double end) override;
  void DrawText(double x, double y, const std::string& text, bool newline) override;
  void DrawPicture(const QImage& picture, double x, double y, double w, double h, int drawMode) override;
  void Clear() override;

 private:
  Call Snapshot(const std::string& op, std::vector<double> args) const;
  std::vector<Call> calls_;
};

}  // namespace platform
