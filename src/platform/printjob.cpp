/*
 * Carries one print command's drawings from a surface to a document. PrintJob gives the caller a
 * page surface made by its device, and every drawing on that surface first calls the job's
 * BeforeDrawing, which opens the document at the first drawing and starts any marked page break.
 * PainterPage turns drawings into QPainter calls on the device that PaintedPrintDevice opened, and
 * PdfDevice is such a device writing through a QSaveFile. RecordingDevice and RecordingPage
 * instead append each drawing to a shared PrintLog, one list per page. Replay redraws a recording
 * canvas on any page, through twips and with each call's own pen and font.
 */
#include "platform/printjob.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/colors.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/surface_paint.h"
#include "platform/text.h"

namespace platform {
namespace {

// The PDF writer is set to this resolution, so one of its device units is one twip.
constexpr double kTwipsPerInch = 1440;
// 1440 / 96 is 15, so a pen pixel here is a pixel of a 96-dpi screen; page pixel sizes and font
// scaling start from it.
constexpr double kPenPixelTwips = 15;

// A page painted through the device's painter, in vector form: text stays
// text and pictures keep their own pixels. Device positions are the
// surface's pixels stretched to the device's resolution. The printer page
// starts white and has no raster operations: clearing it draws nothing, the
// no-operation mode draws nothing, every other mode copies.
//
// A lot sheet or a sheet of labels is thousands of lines and texts in a few
// pens and fonts: each drawing sets the pen, brush and font it needs and
// leaves them set (the painter passes on only a real change), rather than
// saving and restoring the painter's whole state, which a PDF page writes
// out again around every line and text.
class PainterPage : public Surface {
 public:
  // before is the job's gate, run ahead of every drawing. The painter is asked for anew each time
  // because it exists only while the device's document is open.
  PainterPage(int widthPx, int heightPx, double tppX, double tppY, std::function<bool()> before,
              std::function<QPainter*()> painter)
      : Surface(widthPx, heightPx, tppX, tppY), before_(std::move(before)), painter_(std::move(painter)) {}

 protected:
  // Line draws only the stroke. BoxFill fills the box in the line colour with no outline. Box
  // fills with the surface's brush, then outlines. DrawStyle 5 skips every outline.
  void DrawLine(double x1, double y1, double x2, double y2, LineForm form, unsigned color) override {
    QPainter* p = Start();
    if (!p) return;
    const QPointF a = At(x1, y1), b = At(x2, y2);
    // A NaN or infinite coordinate makes the sum non-finite, so the drawing is skipped rather than
    // passed to the painter.
    if (!std::isfinite(a.x() + a.y() + b.x() + b.y())) return;
    if (form == LineForm::Line) {
      if (DrawStyle() != 5) {
        p->setPen(Pen(color));
        p->drawLine(a, b);
      }
    } else {
      // Normalized so that a box given from any corner to its opposite has a positive width and
      // height.
      const QRectF box = QRectF(a, b).normalized();
      if (form == LineForm::BoxFill) {
        p->fillRect(box, ToQColor(color));
      } else {
        if (FillStyle() != 1) p->fillRect(box, Brush());
        if (DrawStyle() != 5) {
          p->setPen(Pen(color));
          // The fill is already done by fillRect, so the brush is cleared and drawRect only
          // outlines.
          p->setBrush(Qt::NoBrush);
          p->drawRect(box);
        }
      }
    }
  }

  void DrawEllipse(double cx, double cy, double rxPx, double ryPx, bool arc, double start, double end) override {
    QPainter* p = Start();
    if (!p) return;
    const QPointF c = At(cx, cy);
    // Radii are in surface pixels, and each is stretched by its own axis's device factor.
    const double rx = rxPx * K(true), ry = ryPx * K(false);
    if (!std::isfinite(c.x() + c.y() + rx + ry)) return;
    const QRectF rect(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry);
    p->setPen(DrawStyle() == 5 ? QPen(Qt::NoPen) : Pen(ForeColor()));
    if (!arc) {
      p->setBrush(Brush());
      p->drawEllipse(rect);
    } else {
      bool closed = false;
      // ArcPath reports through closed whether its path is closed; only a closed path takes the
      // fill brush.
      const QPainterPath path = ArcPath(rect, start, end, closed);
      p->setBrush(closed ? Brush() : QBrush(Qt::NoBrush));
      p->drawPath(path);
    }
  }

  void DrawText(double x, double y, const std::string& text, bool) override {
    QPainter* p = Start();
    if (!p) return;
    const QPointF at = At(x, y);
    if (!std::isfinite(at.x() + at.y())) return;
    // A sheet's empty cells print a blank each: nothing to see, and on a
    // PDF page a text object each.
    if (text.find_first_not_of(" \r\n") == std::string::npos) return;
    SetFont(*p);
    // Text is filled in the pen's colour: a line's pen of that colour serves.
    const QColor color = ToQColor(ForeColor());
    const QPen& pen = p->pen();
    // A solid pen of the text colour is kept whatever its width, so a run of texts after a line of
    // that colour sets no pen.
    if (pen.style() == Qt::NoPen || pen.brush().style() != Qt::SolidPattern || pen.color() != color) p->setPen(color);
    const double k = K(false);
    // Font and pen are set before the save, so its restore keeps them.
    p->save();
    p->translate(at);
    // Qt's rotate turns clockwise on its y-down device, so the angle is negated.
    p->rotate(-TextAngle());
    // Example: two lines at ascent 12 px and line height 15 px, on a 15-twip page at 1440 dpi (k =
    // 15), have baselines at 180 and 405 device units below the text's position.
    double baseline = AscentPx() * k;
    for (const QString& line : TextLines(text)) {
      p->drawText(QPointF(0, baseline), line);
      baseline += LineHeightPx() * k;
    }
    p->restore();
  }

  void DrawPicture(const QImage& picture, double x, double y, double w, double h, int) override {
    QPainter* p = Start();
    if (!p) return;
    const QPointF a = At(x, y), b = At(x + w, y + h);
    if (!std::isfinite(a.x() + a.y() + b.x() + b.y())) return;
    // A reversed corner pair, from a negative width or height, mirrors the picture on that axis
    // before it is drawn into the normalized box.
    const QImage pic = picture.mirrored(b.x() < a.x(), b.y() < a.y());
    p->drawImage(QRectF(a, b).normalized(), pic);
  }

  void Clear() override {}

 private:
  // The painter when the drawing goes ahead.
  QPainter* Start() {
    // The draw mode is tested first, so a drawing in mode 11 neither opens the document nor starts
    // a pending page. Otherwise the gate may begin the document, and only after that can a painter
    // exist.
    if (DrawMode() == 11 || !before_()) return nullptr;
    return painter_();
  }
  // Device units per surface pixel (the device's resolution asked once per
  // painter: a page asks for every point it places).
  double K(bool x) const {
    // Example: 15 twips per pixel at 1440 dpi gives 15 device units per pixel, and at 600 dpi it
    // gives 6.25. With no painter or device the factor is 1.
    QPainter* p = painter_();
    if (!p || !p->device()) return 1;
    if (p != dpiPainter_) {
      dpiX_ = p->device()->logicalDpiX();
      dpiY_ = p->device()->logicalDpiY();
      dpiPainter_ = p;
    }
    return (x ? TwipsPerPixelX() : TwipsPerPixelY()) * (x ? dpiX_ : dpiY_) / kTwipsPerInch;
  }
  // Scale coordinates go to surface pixels first, then to device units.
  QPointF At(double x, double y) const { return QPointF(ToPixelX(x) * K(true), ToPixelY(y) * K(false)); }
  QPen Pen(unsigned color) const {
    QPen pen(ToQColor(color));
    pen.setWidthF(DrawWidth() * K(true));
    const int style = DrawStyle();
    // Dash patterns apply only to one-pixel pens of styles 1 to 4. A one-pixel solid pen gets
    // square ends; wider pens get round ends and joins.
    if (DrawWidth() == 1 && style >= 1 && style <= 4) {
      pen.setStyle(style == 1 ? Qt::DashLine : style == 2 ? Qt::DotLine : style == 3 ? Qt::DashDotLine
                                                                                      : Qt::DashDotDotLine);
      pen.setCapStyle(Qt::FlatCap);
    } else {
      pen.setCapStyle(DrawWidth() == 1 ? Qt::SquareCap : Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
  }
  QBrush Brush() const {
    if (FillStyle() == 1) return QBrush(Qt::NoBrush);
    QBrush brush(ToQColor(FillColor()), FillPattern(FillStyle()));
    brush.setTransform(QTransform::fromScale(K(true), K(false)));  // hatches as wide as on screen
    return brush;
  }

  // The painter's font for the surface's: sized for a 96-dpi surface of this
  // one's twips per pixel (the painter sizes points by the device, so only
  // the twips differ), and set on the painter only when it changes.
  void SetFont(QPainter& p) {
    const QFont font = CurrentFont();
    // The same painter with the same surface font already holds the sized font.
    if (fontPainter_ == &p && font == surfaceFont_) return;
    QFont sized = font;
    // Example: a 10-point font on a page of 14.99 twips per pixel is set at 10 × 14.99 / 15, about
    // 9.99 points.
    sized.setPointSizeF(font.pointSizeF() * TwipsPerPixelY() / kPenPixelTwips);
    p.setFont(sized);
    fontPainter_ = &p;
    surfaceFont_ = font;
  }

  std::function<bool()> before_;
  std::function<QPainter*()> painter_;
  const QPainter* fontPainter_ = nullptr;  // the painter surfaceFont_ was set on
  mutable const QPainter* dpiPainter_ = nullptr;  // the painter dpiX_, dpiY_ are of
  mutable double dpiX_ = 0, dpiY_ = 0;
  QFont surfaceFont_;
};

// A PDF file written aside and renamed into place at a good end.
class PdfDevice : public PaintedPrintDevice {
 public:
  // An empty path means the file is asked for when the target is chosen.
  PdfDevice(std::string title, std::string path, int orientation)
      : title_(std::move(title)), path_(std::move(path)), orientation_(orientation) {}
  std::string Target() const override { return path_; }
  bool ChooseTarget() override {
    // Once a path is set, the question is not asked again. A cancel leaves the path empty.
    if (!path_.empty()) return true;
    const std::optional<std::string> chosen = AskPdfPath(title_);
    if (!chosen) return false;
    path_ = *chosen;
    return true;
  }

 protected:
  // Begin clears reason before calling this. A cancelled question returns nullptr with reason
  // still empty, and Begin reports that as Cancelled.
  QPagedPaintDevice* Open(std::string& reason) override {
    if (!ChooseTarget()) return nullptr;
    path_ = files::AbsolutePath(path_);
    // QSaveFile writes to a temporary file and moves it into place only at commit, so an aborted
    // or failed job leaves nothing at the path.
    file_ = std::make_unique<QSaveFile>(files::QtPath(path_));
    if (!file_->open(QIODevice::WriteOnly)) {
      reason = ToCp1252(file_->errorString());
      // An error text that converts to nothing still gives a reason, so the failure is not taken
      // for a cancel.
      if (reason.empty()) reason = "The file cannot be written.";
      file_.reset();
      return nullptr;
    }
    writer_ = std::make_unique<QPdfWriter>(file_.get());
    writer_->setResolution(int(kTwipsPerInch));
    writer_->setTitle(FromCp1252(title_));
    writer_->setCreator(QStringLiteral("PlotWard"));
    // Letter paper with quarter-inch margins on every side; landscape only for orientation 2.
    writer_->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter),
                                       orientation_ == 2 ? QPageLayout::Landscape : QPageLayout::Portrait,
                                       QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch));
    return writer_.get();
  }

  bool Close(std::string& reason) override {
    // The writer that writes into file_ is released before the file is committed or dropped.
    writer_.reset();
    // A missing file or a failed commit is a failure, and resetting the uncommitted save file
    // leaves no output.
    if (file_ && file_->commit()) return true;
    reason = file_ ? ToCp1252(file_->errorString()) : "The file was not opened.";
    if (reason.empty()) reason = "The file could not be written.";
    file_.reset();
    return false;
  }

  void Discard() override {
    // cancelWriting makes any later commit fail, so nothing reaches the target path.
    if (file_) file_->cancelWriting();
  }

 private:
  std::string title_, path_;
  int orientation_;
  std::unique_ptr<QSaveFile> file_;
  std::unique_ptr<QPdfWriter> writer_;
};

// The recording printer's pages: each drawing goes to the log's current page.
class RecordingPage : public RecordingSurface {
 public:
  RecordingPage(int w, int h, double tx, double ty, std::function<bool()> before, std::shared_ptr<PrintLog> log)
      : RecordingSurface(w, h, tx, ty), before_(std::move(before)), log_(std::move(log)) {}

 protected:
  void DrawLine(double x1, double y1, double x2, double y2, LineForm form, unsigned color) override {
    // Each drawing passes the job's gate as on a painted page, so the log holds only what a device
    // would have been sent.
    if (!before_()) return;
    RecordingSurface::DrawLine(x1, y1, x2, y2, form, color);
    Keep();
  }
  void DrawEllipse(double cx, double cy, double rx, double ry, bool arc, double start, double end) override {
    if (!before_()) return;
    RecordingSurface::DrawEllipse(cx, cy, rx, ry, arc, start, end);
    Keep();
  }
  void DrawText(double x, double y, const std::string& text, bool newline) override {
    if (!before_()) return;
    RecordingSurface::DrawText(x, y, text, newline);
    Keep();
  }
  void DrawPicture(const QImage& picture, double x, double y, double w, double h, int drawMode) override {
    if (!before_()) return;
    RecordingSurface::DrawPicture(picture, x, y, w, h, drawMode);
    Keep();
  }

 private:
  void Keep() {
    // Each drawing's calls move onto the log's last page and are then cleared from the surface, so
    // none is logged twice. With no page in the log they are dropped.
    if (!log_->pages.empty())
      for (const Call& c : Calls()) log_->pages.back().push_back(c);
    ClearCalls();
  }
  std::function<bool()> before_;
  std::shared_ptr<PrintLog> log_;
};

class RecordingDevice : public PrintDevice {
 public:
  explicit RecordingDevice(std::shared_ptr<PrintLog> log) : log_(std::move(log)) {}
  Opened Begin(std::string&) override {
    log_->events.push_back("begin");
    // The index of this job's first page, so Drop can remove only this job's pages.
    first_ = log_->pages.size();
    log_->pages.emplace_back();
    return Opened::Ok;
  }
  bool NewPage(std::string&) override {
    log_->pages.emplace_back();
    return true;
  }
  bool End(std::string& reason) override {
    // A set failEnd stands in for a device that refuses to end: this job's pages are dropped and
    // the reason is passed up.
    if (!log_->failEnd.empty()) {
      reason = log_->failEnd;
      Drop();
      log_->events.push_back("failed");
      return false;
    }
    log_->events.push_back("end");
    return true;
  }
  void Abort() override {
    Drop();
    log_->events.push_back("abort");
  }
  std::string Target() const override { return "Recording printer"; }
  std::unique_ptr<Surface> MakePage(int w, int h, double tx, double ty, std::function<bool()> before) override {
    return std::make_unique<RecordingPage>(w, h, tx, ty, std::move(before), log_);
  }

 private:
  // min keeps the resize from growing the log if it already holds fewer pages than first_.
  void Drop() { log_->pages.resize(std::min(first_, log_->pages.size())); }
  std::shared_ptr<PrintLog> log_;
  size_t first_ = 0;
};

// Places a recorded scale position on the target through twips.
struct Placement {
  const RecordingSurface::Call& c;
  Surface& page;
  double dx, dy;
  double X(double x) const {
    // Scale units become canvas pixels, then twips, shifted by dx. Example: scaleLeft 0,
    // scaleWidth 100, widthPx 200, 15 twips per pixel, x = 50 gives 100 px and 1500 twips, which
    // is 100 pixels on a 15-twip page.
    const double twips = (x - c.scaleLeft) * c.widthPx / c.scaleWidth * c.twipsPerPixelX + dx;
    return page.FromPixelX(twips / page.TwipsPerPixelX());
  }
  double Y(double y) const {
    const double twips = (y - c.scaleTop) * c.heightPx / c.scaleHeight * c.twipsPerPixelY + dy;
    return page.FromPixelY(twips / page.TwipsPerPixelY());
  }
};

void TakePen(const RecordingSurface::Call& c, Surface& page) {
  page.SetForeColor(c.color);
  page.SetFillColor(c.fillColor);
  page.SetFillStyle(c.fillStyle);
  page.SetDrawStyle(c.drawStyle);
  // Pen width keeps its size in twips and is never below 1. A 2-pixel pen at 15 twips per pixel
  // stays 2 on a 15-twip page; a 1-pixel pen at 7.5 twips per pixel gives lround(0.5) = 1.
  page.SetDrawWidth(std::max(1, int(std::lround(c.drawWidth * c.twipsPerPixelX / page.TwipsPerPixelX()))));
  page.SetDrawMode(c.drawMode);
}

void TakeFont(const RecordingSurface::Call& c, Surface& page) {
  // Each change drops the page's measured font: change only what differs.
  if (page.FontName() != c.fontName) page.SetFontName(c.fontName);
  if (page.FontBold() != c.fontBold) page.SetFontBold(c.fontBold);
  if (page.FontItalic() != c.fontItalic) page.SetFontItalic(c.fontItalic);
  // A positive cell height sizes the font by cell height; otherwise it is sized by points.
  if (c.cellHeight > 0) {
    if (page.FontCellHeight() != c.cellHeight) page.SetFontCellHeight(c.cellHeight);
  } else if (page.FontCellHeight() > 0 || page.FontSize() != c.fontSize) {
    page.SetFontSize(c.fontSize);
  }
  page.SetTextAngle(c.textAngle);
}

}  // namespace

// --------------------------------------------------------------------------

std::unique_ptr<Surface> PrintDevice::MakePage(int widthPx, int heightPx, double tppX, double tppY,
                                               std::function<bool()> beforeDrawing) {
  // The painter is looked up at each drawing, as it exists only between Begin and End.
  return std::make_unique<PainterPage>(widthPx, heightPx, tppX, tppY, std::move(beforeDrawing),
                                       [this] { return Painter(); });
}

PaintedPrintDevice::~PaintedPrintDevice() = default;

PrintDevice::Opened PaintedPrintDevice::Begin(std::string& reason) {
  // Cleared first, so an empty reason after Open means the user cancelled.
  reason.clear();
  device_ = Open(reason);
  if (!device_) return reason.empty() ? Opened::Cancelled : Opened::Failed;
  painter_ = std::make_unique<QPainter>();
  // If the painter cannot begin, the opened document is discarded so no file or job is left
  // behind.
  if (!painter_->begin(device_)) {
    painter_.reset();
    Discard();
    device_ = nullptr;
    reason = "The document could not be started.";
    return Opened::Failed;
  }
  return Opened::Ok;
}

bool PaintedPrintDevice::NewPage(std::string& reason) {
  if (device_ && device_->newPage()) return true;
  reason = "A new page could not be started.";
  return false;
}

bool PaintedPrintDevice::End(std::string& reason) {
  // The painter ends before Close, as Close delivers only a finished document.
  if (painter_) painter_->end();
  painter_.reset();
  device_ = nullptr;
  return Close(reason);
}

void PaintedPrintDevice::Abort() {
  Discard();  // while the document is open, so that nothing of it is delivered
  if (painter_) painter_->end();
  painter_.reset();
  device_ = nullptr;
}

// An ended or failed painter answers nullptr, and the page then draws nothing.
QPainter* PaintedPrintDevice::Painter() { return painter_ && painter_->isActive() ? painter_.get() : nullptr; }

// --------------------------------------------------------------------------

PrintJob::PrintJob(std::unique_ptr<PrintDevice> device, const PrinterPage& page)
    : device_(std::move(device)), size_(page) {
  // One pen pixel is 15 twips, give or take what makes the page whole pixels.
  const int w = std::max(1, int(std::lround(size_.widthTwips / kPenPixelTwips)));
  const int h = std::max(1, int(std::lround(size_.heightTwips / kPenPixelTwips)));
  // Example: 11500 twips gives w = lround(766.67) = 767 and tx = 11500 / 767, about 14.99. A width
  // of zero or less gives 1 pixel at 15 twips.
  const double tx = size_.widthTwips > 0 ? size_.widthTwips / w : kPenPixelTwips;
  const double ty = size_.heightTwips > 0 ? size_.heightTwips / h : kPenPixelTwips;
  // The page calls back into this job before each drawing; that is how the document begins lazily.
  page_ = device_->MakePage(w, h, tx, ty, [this] { return BeforeDrawing(); });
}

PrintJob::~PrintJob() {
  if (!ended_) Abort();
  // The page holds callbacks into this job and its device, so it goes first.
  page_.reset();
}

bool PrintJob::BeforeDrawing() {
  // Once ended, cancelled or failed, every later drawing is refused without touching the device.
  if (ended_ || cancelled_ || failed_) return false;
  std::string reason;
  if (!begun_) {
    switch (device_->Begin(reason)) {
      case PrintDevice::Opened::Ok: break;
      case PrintDevice::Opened::Cancelled: cancelled_ = true; return false;
      case PrintDevice::Opened::Failed:
        failed_ = true;
        failure_ = reason;
        return false;
    }
    // The first drawing itself goes on page 1; a break marked before this point is not carried
    // over.
    begun_ = true;
    breakPending_ = false;
    pages_ = 1;
    return true;
  }
  // A break marked by NewPage is started only now, at the next drawing, so a trailing break adds
  // no blank page.
  if (breakPending_) {
    breakPending_ = false;
    if (!device_->NewPage(reason)) {
      failed_ = true;
      failure_ = reason;
      return false;
    }
    ++pages_;
  }
  return true;
}

bool PrintJob::ChooseTarget() {
  // After the job has begun or ended nothing is asked, and only an earlier cancel is reported.
  if (begun_ || ended_) return !cancelled_;
  if (!cancelled_ && !device_->ChooseTarget()) cancelled_ = true;
  return !cancelled_;
}

void PrintJob::NewPage() {
  // Before the first drawing there is no page to break, so the mark is ignored.
  if (begun_) breakPending_ = true;
}

PrintEnd PrintJob::End() {
  // A second End reports Empty and leaves the device alone.
  if (ended_) return {PrintOutcome::Empty, ""};
  ended_ = true;
  // A job that never began returns Empty, including a cancelled one, unless Begin itself failed.
  if (!begun_) return failed_ ? PrintEnd{PrintOutcome::Failed, failure_} : PrintEnd{PrintOutcome::Empty, ""};
  if (failed_) {
    // A failure after the document began aborts it so that no partial document is delivered.
    device_->Abort();
    return {PrintOutcome::Failed, failure_};
  }
  std::string reason;
  if (!device_->End(reason)) return {PrintOutcome::Failed, reason};
  return {PrintOutcome::Ok, ""};
}

void PrintJob::Abort() {
  if (ended_) return;
  ended_ = true;
  cancelled_ = true;
  // The device is told only if its document was begun, as PrintDevice requires.
  if (begun_) device_->Abort();
}

// --------------------------------------------------------------------------

void Replay(const RecordingSurface& canvas, Surface& page, double dx, double dy) {
  for (const RecordingSurface::Call& c : canvas.Calls()) {
    const Placement at{c, page, dx, dy};
    const std::vector<double>& a = c.args;
    // Calls with too few arguments, and ops not listed here, are skipped.
    if ((c.op == "Line" || c.op == "Box" || c.op == "BoxFill") && a.size() >= 4) {
      TakePen(c, page);
      const LineForm form = c.op == "Line" ? LineForm::Line : c.op == "Box" ? LineForm::Box : LineForm::BoxFill;
      page.Line(at.X(a[0]), at.Y(a[1]), at.X(a[2]), at.Y(a[3]), form, c.color);
    } else if ((c.op == "Circle" && a.size() >= 4) || (c.op == "Arc" && a.size() >= 6)) {
      TakePen(c, page);
      // Pixel radii of the canvas, as pixels of the page.
      const double rx = a[2] * c.twipsPerPixelX / page.TwipsPerPixelX();
      const double ry = a[3] * c.twipsPerPixelY / page.TwipsPerPixelY();
      // The larger radius, converted to page scale units; fabs because a scale may run backwards.
      const double radius = std::fabs(page.PixelsToScaleX(std::max(rx, ry)));
      // A zero x radius with a positive y radius gives an infinite aspect; two zero radii give 1.
      const double aspect = rx > 0 ? ry / rx : (ry > 0 ? HUGE_VAL : 1.0);
      if (c.op == "Circle") page.Circle(at.X(a[0]), at.Y(a[1]), radius, aspect);
      else page.Circle(at.X(a[0]), at.Y(a[1]), radius, a[4], a[5], aspect);
    } else if ((c.op == "Print" || c.op == "PrintNoNewline") && a.size() >= 2) {
      TakePen(c, page);
      TakeFont(c, page);
      page.SetCurrentX(at.X(a[0]));
      page.SetCurrentY(at.Y(a[1]));
      if (c.op == "Print") page.Print(c.text);
      else page.PrintNoNewline(c.text);
    } else if (c.op == "PaintPicture" && a.size() >= 4) {
      const double x = at.X(a[0]), y = at.Y(a[1]);
      // Width and height are differences of converted corners, so a reversed page scale gives
      // negative sizes, and the painted page mirrors the picture for them.
      page.PaintPicture(c.picture, x, y, at.X(a[0] + a[2]) - x, at.Y(a[1] + a[3]) - y, c.drawMode);
    }
  }
}

// --------------------------------------------------------------------------

PrinterPage PdfPage(int orientation) {
  PrinterPage page;
  page.orientation = orientation == 2 ? 2 : 1;
  // 15120 and 11520 twips are 10.5 and 8 inches at 1440 twips per inch.
  page.widthTwips = page.orientation == 2 ? 15120 : 11520;
  page.heightTwips = page.orientation == 2 ? 11520 : 15120;
  return page;
}

std::string PdfFileName(const std::string& title) {
  // Example: "Lot 4/5" becomes "Lot 4_5.pdf".
  QString name = FromCp1252(title);
  for (QChar& ch : name)
    if (!(ch.isLetterOrNumber() || ch == u' ' || ch == u'-' || ch == u'_' || ch == u'.')) ch = u'_';
  return ToCp1252(name) + ".pdf";
}

namespace {
std::string& LastPdfFolder() {
  // Kept for the life of the process, so each question opens where the last answer was.
  static std::string folder;
  return folder;
}

bool EndsWithPdf(const std::string& path) {
  return path.size() >= 4 && UpperCase(path.substr(path.size() - 4)) == ".PDF";
}
}  // namespace

std::optional<std::string> AskPdfPath(const std::string& title) {
  FileRequest request;
  request.title = "Save print as PDF";
  request.filter = "PDF files (*.pdf)|*.pdf";
  request.initialDir = LastPdfFolder().empty() ? files::FromQtPath(QDir::homePath()).value_or("") : LastPdfFolder();
  request.defaultName = PdfFileName(title);
  const std::optional<std::string> answer = Prompts().SaveFile(request);
  // An empty answer counts as a cancel.
  if (!answer || answer->empty()) return std::nullopt;
  std::string path = files::AbsolutePath(*answer);
  // The test ignores case, so "map.PDF" is kept and "map" becomes "map.pdf".
  if (!EndsWithPdf(path)) path += ".pdf";
  LastPdfFolder() = files::ParentDir(path);
  return path;
}

std::unique_ptr<PrintJob> StartPdfJob(const std::string& title, const std::string& pdfPath, int orientation) {
  return std::make_unique<PrintJob>(std::make_unique<PdfDevice>(title, pdfPath, orientation), PdfPage(orientation));
}

bool PrintToPdfRequested() {
  const char* to = std::getenv("PLOTWARD_PRINT_TO");
  // UpperCase makes the test ignore case, so "pdf" and "Pdf" both match; unset means no.
  return to && UpperCase(to) == "PDF";
}

// --------------------------------------------------------------------------

RecordingPrinter::RecordingPrinter(PrinterPage page) : page_(page), log_(std::make_shared<PrintLog>()) {}

std::optional<PrinterPage> RecordingPrinter::Page() { return page_; }

bool RecordingPrinter::SetOrientation(int orientation) {
  // Only 1 and 2 are accepted; anything else leaves the page unchanged.
  if (orientation != 1 && orientation != 2) return false;
  // A change of orientation swaps width and height.
  if (orientation != page_.orientation) std::swap(page_.widthTwips, page_.heightTwips);
  page_.orientation = orientation;
  return true;
}

std::unique_ptr<PrintJob> RecordingPrinter::StartJob(const std::string& title, const std::string&) {
  log_->events.push_back("start " + title);
  // The pdfPath argument is ignored; every job goes to the shared log.
  return std::make_unique<PrintJob>(std::make_unique<RecordingDevice>(log_), page_);
}

}  // namespace platform
