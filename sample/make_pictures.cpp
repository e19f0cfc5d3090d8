// Draws the pictures of the sample cemetery into a folder, as JPEG files:
//
//   sample.jpg            the background picture of the database named sample
//   wchpik1.jpg           the chapel shown by the map's picture record PIK 1
//   L101.jpg, L102.jpg    lot pictures
//   OBT102-4.jpg ...      burial pictures (obituary clippings) of burial ids 102-4, 102-5, 102-6
//   MRK101-3-1.jpg ...    marker pictures (head stones) named by lot, grave and number
//
// The names are the ones the database pack carries for the sample. Every
// picture is drawn from shapes and a fixed seed, so a build always makes the
// same pictures; texts need a font, and a machine without one just leaves
// them out.
//
// Usage: make_sample_pictures <folder>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// A small generator of our own, so the pictures do not depend on how a
// library spreads its random numbers.
class Dice {
 public:
  // The state starts at the seed and every Roll advances it, so the order of Roll calls, not only
  // the seed, fixes each picture; adding or moving a call shifts everything drawn after it.
  explicit Dice(std::uint32_t seed) : s_(seed) {}
  // Maps the state onto lo..hi by remainder: Roll(-2, 2) takes (state >> 8) % 5, which is 0..4,
  // and adds -2. When hi equals lo the span is 1 and lo comes back, though the state still
  // advances.
  int Roll(int lo, int hi) {  // lo..hi inclusive
    // One linear congruential step; the unsigned 32-bit arithmetic wraps modulo 2^32 by
    // definition, so the sequence is the same on every compiler.
    s_ = s_ * 1664525u + 1013904223u;
    // The lowest 8 bits of this generator repeat with short periods, so they are shifted away
    // before taking the remainder.
    return lo + int((s_ >> 8) % std::uint32_t(hi - lo + 1));
  }

 private:
  std::uint32_t s_;
};

// Fills r with a vertical gradient, top colour at the upper edge and bottom colour at the lower
// edge.
void Sky(QPainter& p, const QRectF& r, QColor top, QColor bottom) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(r, g);
}

// Paints a darkening green band, then scatters short dark blades over it using dice, so it
// consumes Roll calls from the caller's generator.
void Grass(QPainter& p, const QRectF& r, Dice& dice) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, QColor(104, 150, 70));
  g.setColorAt(1, QColor(62, 110, 44));
  p.fillRect(r, g);
  p.setPen(QPen(QColor(48, 92, 36), 1));
  // One blade per 260 square pixels: the chapel's 480 x 72 band gets 34560 / 260 = 132 blades.
  for (int i = 0; i < int(r.width() * r.height() / 260); ++i) {
    const int x = int(r.left()) + dice.Roll(0, int(r.width()));
    // Blades start at least 4 px below the band's top and rise 3-7 px, leaning up to 2 px either
    // way.
    const int y = int(r.top()) + dice.Roll(4, int(r.height()));
    p.drawLine(x, y, x + dice.Roll(-2, 2), y - dice.Roll(3, 7));
  }
}

// The trunk rises 0.45 size from base and the crown is an ellipse centred 0.75 size above it; the
// gradient's centre sits up and left of the crown's centre.
void Tree(QPainter& p, QPointF base, double size) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(92, 64, 40));
  p.drawRect(QRectF(base.x() - size * 0.06, base.y() - size * 0.45, size * 0.12, size * 0.45));
  QRadialGradient g(base.x() - size * 0.1, base.y() - size * 0.8, size * 0.55);
  g.setColorAt(0, QColor(70, 130, 60));
  g.setColorAt(1, QColor(30, 80, 34));
  p.setBrush(g);
  p.drawEllipse(QPointF(base.x(), base.y() - size * 0.75), size * 0.38, size * 0.42);
}

// An upright stone with a rounded top standing on the ground line at base.
void Stone(QPainter& p, QPointF base, double w, double h, QColor colour) {
  // The sides go straight up to h - w/2, then a half circle of diameter w sweeps clockwise over
  // the top, so the stone's full height is h; this needs h >= w/2.
  QPainterPath path;
  path.moveTo(base.x() - w / 2, base.y());
  path.lineTo(base.x() - w / 2, base.y() - h + w / 2);
  path.arcTo(QRectF(base.x() - w / 2, base.y() - h, w, w), 180, -180);
  path.lineTo(base.x() + w / 2, base.y());
  path.closeSubpath();
  QLinearGradient g(base.x() - w / 2, 0, base.x() + w / 2, 0);
  g.setColorAt(0, colour.lighter(125));
  g.setColorAt(1, colour.darker(130));
  // The outline widens with the stone, w / 60, but never below 1 px.
  p.setPen(QPen(colour.darker(180), std::max(1.0, w / 60)));
  p.setBrush(g);
  p.drawPath(path);
}

// Draws text centred and word-wrapped inside r; a line break in text starts a new line.
void Text(QPainter& p, const QRectF& r, const QString& text, int pixelSize, QColor colour,
          bool bold = false, const QString& family = "Serif") {
  QFont f(family);
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  p.setFont(f);
  p.setPen(colour);
  p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, text);
}

// Seed 17, so the background comes out identical on every run.
void Background(QPainter& p, const QSize& s) {
  Dice dice(17);
  const double w = s.width(), h = s.height();
  Sky(p, QRectF(0, 0, w, h), QColor(150, 190, 230), QColor(232, 238, 240));
  // far hills
  QPainterPath far;
  far.moveTo(0, h * 0.55);
  far.cubicTo(w * 0.25, h * 0.40, w * 0.55, h * 0.58, w, h * 0.45);
  far.lineTo(w, h);
  far.lineTo(0, h);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(128, 160, 120));
  p.drawPath(far);
  // the hill of the cemetery
  QPainterPath hill;
  hill.moveTo(0, h * 0.78);
  hill.cubicTo(w * 0.30, h * 0.50, w * 0.62, h * 0.52, w, h * 0.70);
  hill.lineTo(w, h);
  hill.lineTo(0, h);
  QLinearGradient g(0, h * 0.5, 0, h);
  g.setColorAt(0, QColor(110, 158, 74));
  g.setColorAt(1, QColor(58, 104, 42));
  p.setBrush(g);
  p.drawPath(hill);
  // rows of stones following the slope: points of the hill's top curve
  auto top = [&](double t) {
    const double u = 1 - t;
    const QPointF a(0, h * 0.78), b(w * 0.30, h * 0.50), c(w * 0.62, h * 0.52), d(w, h * 0.70);
    return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
  };
  for (int row = 0; row < 4; ++row) {
    for (int i = 0; i < 14; ++i) {
      // t runs from 0.10 to 0.10 + 0.80 x 13/14 = 0.843 along the curve; odd rows are shifted by
      // half a step so their stones stand between those of the row above.
      const QPointF at = top(0.10 + 0.80 * (i + 0.5 * (row % 2)) / 14.0);
      const double ground = at.y() + 30 + row * 30;
      // Skips stones whose foot would fall below h - 64, keeping them above the fence posts, whose
      // tops are at h - 60.
      if (ground > h - 64) continue;
      const int grey = 150 + dice.Roll(0, 60);
      // Rows further down are larger (row 0 is 10 x 16, row 3 is 19 x 28), and each stone is a
      // grey from 150 to 210, a touch bluish.
      Stone(p, QPointF(at.x() + dice.Roll(-4, 4), ground), 10 + row * 3, 16 + row * 4,
            QColor(grey, grey, grey - 6));
    }
  }
  Tree(p, QPointF(w * 0.08, h * 0.86), 150);
  Tree(p, QPointF(w * 0.93, h * 0.80), 120);
  Tree(p, QPointF(w * 0.55, h * 0.56), 70);
  // fence along the bottom
  p.setPen(QPen(QColor(240, 240, 236), 3));
  p.drawLine(QPointF(0, h - 30), QPointF(w, h - 30));
  p.drawLine(QPointF(0, h - 48), QPointF(w, h - 48));
  for (double x = 10; x < w; x += 36) p.drawLine(QPointF(x, h - 60), QPointF(x, h - 18));
  // The title's pixel size follows the height: 0.11 x 640 gives 70 px for the sample background.
  Text(p, QRectF(0, h * 0.05, w, h * 0.16), "Sample Hill", int(h * 0.11), QColor(40, 60, 80), true);
}

// At 480 x 360 the walls are 201.6 x 129.6 with the ground line at y 302.4; every other part is
// placed relative to the wall top, ground - bh.
void Chapel(QPainter& p, const QSize& s) {
  Dice dice(23);
  const double w = s.width(), h = s.height();
  Sky(p, QRectF(0, 0, w, h), QColor(120, 170, 225), QColor(225, 235, 242));
  Grass(p, QRectF(0, h * 0.80, w, h * 0.20), dice);
  const double cx = w / 2, ground = h * 0.84;
  const double bw = w * 0.42, bh = h * 0.36;
  // walls
  p.setPen(QPen(QColor(90, 80, 70), 2));
  p.setBrush(QColor(236, 228, 210));
  p.drawRect(QRectF(cx - bw / 2, ground - bh, bw, bh));
  // roof
  QPolygonF roof;
  roof << QPointF(cx - bw / 2 - 14, ground - bh) << QPointF(cx, ground - bh - h * 0.20)
       << QPointF(cx + bw / 2 + 14, ground - bh);
  p.setBrush(QColor(120, 50, 40));
  p.drawPolygon(roof);
  // steeple with its cross
  const double sw = w * 0.09;
  p.setBrush(QColor(236, 228, 210));
  // The steeple's box reaches 0.18h above the wall top while the roof peak is at 0.20h, so it
  // overlaps the roof; it is drawn afterwards so it covers the roof.
  p.drawRect(QRectF(cx - sw / 2, ground - bh - h * 0.34, sw, h * 0.16));
  QPolygonF spire;
  spire << QPointF(cx - sw / 2 - 4, ground - bh - h * 0.34) << QPointF(cx, ground - bh - h * 0.52)
        << QPointF(cx + sw / 2 + 4, ground - bh - h * 0.34);
  p.setBrush(QColor(120, 50, 40));
  p.drawPolygon(spire);
  p.setPen(QPen(QColor(80, 70, 60), 3));
  // The cross rises from the spire tip (0.52h) to 0.60h, with a 16 px crossbar at 0.57h.
  p.drawLine(QPointF(cx, ground - bh - h * 0.52), QPointF(cx, ground - bh - h * 0.60));
  p.drawLine(QPointF(cx - 8, ground - bh - h * 0.57), QPointF(cx + 8, ground - bh - h * 0.57));
  // door and windows
  p.setPen(QPen(QColor(70, 50, 35), 2));
  p.setBrush(QColor(110, 72, 44));
  QPainterPath door;
  door.moveTo(cx - 18, ground);
  door.lineTo(cx - 18, ground - 44);
  // The door's straight sides stop 44 px up; the 36 px arc rectangle then spans 44 to 62 px above
  // ground, giving a round-topped door.
  door.arcTo(QRectF(cx - 18, ground - 62, 36, 36), 180, -180);
  door.lineTo(cx + 18, ground);
  p.drawPath(door);
  p.setBrush(QColor(150, 190, 220));
  p.drawEllipse(QPointF(cx, ground - bh + 26), 14, 14);
  for (double dx : {-bw * 0.32, bw * 0.32})
    p.drawRect(QRectF(cx + dx - 10, ground - bh * 0.72, 20, 36));
  // Trees stand 4 px below the ground line so their trunks overlap the grass rather than float on
  // its edge.
  Tree(p, QPointF(w * 0.14, ground + 4), h * 0.45);
  Tree(p, QPointF(w * 0.88, ground + 4), h * 0.38);
}

void LotPhoto(QPainter& p, const QSize& s, const QString& family, std::uint32_t seed) {
  Dice dice(seed);
  const double w = s.width(), h = s.height();
  Sky(p, QRectF(0, 0, w, h * 0.45), QColor(160, 195, 230), QColor(228, 236, 240));
  Tree(p, QPointF(w * 0.85, h * 0.47), h * 0.42);
  Grass(p, QRectF(0, h * 0.45, w, h * 0.55), dice);
  // the family stone in the middle of the lot, small stones before it
  const QRectF base(w * 0.30, h * 0.62, w * 0.40, h * 0.06);
  p.setPen(QPen(QColor(70, 70, 72), 2));
  p.setBrush(QColor(120, 120, 126));
  p.drawRect(base);
  const QRectF slab(w * 0.33, h * 0.36, w * 0.34, h * 0.26);
  QLinearGradient g(slab.topLeft(), slab.topRight());
  g.setColorAt(0, QColor(150, 150, 158));
  g.setColorAt(1, QColor(96, 96, 104));
  p.setBrush(g);
  p.drawRoundedRect(slab, 8, 8);
  // Clamping to 1 keeps an empty family name from dividing by zero.
  const double letters = std::max<qsizetype>(family.size(), 1);
  // The font size is the smaller of 30% of the slab's height and a width share per letter: at 640
  // x 480 HARTWELL gets min(37.4, 217.6 x 1.3 / 8 = 35.4) = 35 px, OSGOOD min(37.4, 47.1) = 37 px.
  Text(p, slab, family, int(std::min(slab.height() * 0.30, slab.width() * 1.3 / letters)),
       QColor(230, 230, 232), true);
  for (int i = 0; i < 4; ++i) {
    const double x = w * (0.18 + 0.21 * i);
    p.setBrush(QColor(170, 168, 160));
    p.drawRect(QRectF(x - 22, h * 0.80, 44, 14));
  }
  // corner markers of the lot
  p.setBrush(QColor(210, 206, 196));
  // The rectangles keep the 2 px grey pen set for the base.
  for (double x : {w * 0.06, w * 0.94}) p.drawRect(QRectF(x - 6, h * 0.92, 12, 8));
}

void Obituary(QPainter& p, const QSize& s, const QString& name, const QString& years,
              std::uint32_t seed) {
  Dice dice(seed);
  const double w = s.width(), h = s.height();
  p.fillRect(QRectF(0, 0, w, h), QColor(70, 66, 60));  // the table the clipping lies on
  const QRectF paper(w * 0.07, h * 0.05, w * 0.86, h * 0.90);
  p.setPen(QPen(QColor(170, 160, 130), 1));
  p.setBrush(QColor(244, 236, 214));
  p.drawRect(paper);
  Text(p, QRectF(paper.left(), paper.top() + 10, paper.width(), 40), "OBITUARY", 30,
       QColor(40, 36, 30), true);
  p.setPen(QPen(QColor(60, 56, 48), 2));
  p.drawLine(QPointF(paper.left() + 16, paper.top() + 54),
             QPointF(paper.right() - 16, paper.top() + 54));
  // portrait
  const QRectF frame(paper.center().x() - 70, paper.top() + 70, 140, 170);
  p.setBrush(QColor(200, 192, 176));
  p.drawRect(frame);
  p.save();
  // The clip confines the portrait to the frame, so the shoulders ellipse (drawn to 222 px below
  // the frame's top) is cut at its 170 px bottom; save and restore keep both the clip and the
  // NoPen from reaching the text after it.
  p.setClipRect(frame.adjusted(1, 1, -1, -1));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(90, 84, 76));
  p.drawEllipse(QPointF(frame.center().x(), frame.top() + 66), 34, 42);
  p.drawEllipse(QRectF(frame.left() + 20, frame.top() + 112, frame.width() - 40, 110));
  p.restore();
  Text(p, QRectF(paper.left(), frame.bottom() + 8, paper.width(), 34), name, 26, QColor(30, 28, 24),
       true);
  Text(p, QRectF(paper.left(), frame.bottom() + 40, paper.width(), 26), years, 18,
       QColor(60, 56, 48));
  // the column of print
  p.setBrush(QColor(150, 144, 132));
  double y = frame.bottom() + 80;
  while (y < paper.bottom() - 20) {
    // About one line in six ends 40-160 px short, like a paragraph end; the others lose only 0-12
    // px. The condition's Roll always runs first, then only one of the other two.
    const double len =
        paper.width() - 48 - (dice.Roll(0, 5) == 0 ? dice.Roll(40, 160) : dice.Roll(0, 12));
    p.drawRect(QRectF(paper.left() + 24, y, len, 5));
    // At 480 x 640 print starts at y 352 and stops before 588, so the clipping shows 19 lines.
    y += 13;
  }
}

void MarkerPhoto(QPainter& p, const QSize& s, const QString& name, const QString& years,
                 bool plaque, std::uint32_t seed) {
  Dice dice(seed);
  const double w = s.width(), h = s.height();
  Sky(p, QRectF(0, 0, w, h * 0.55), QColor(150, 185, 215), QColor(225, 232, 236));
  Grass(p, QRectF(0, h * 0.55, w, h * 0.45), dice);
  const QColor granite = plaque ? QColor(120, 100, 70) : QColor(140, 140, 150);
  // A plaque is a flat bronze slab with gold letters sized to it (0.22 x 128 = 28 px at 480 x
  // 640); otherwise an upright grey stone 358 px tall stands with its top at y 154, so the text
  // box from 230 to 448 lies on its face.
  if (plaque) {
    const QRectF r(w * 0.18, h * 0.62, w * 0.64, h * 0.20);
    p.setPen(QPen(granite.darker(160), 3));
    p.setBrush(granite);
    p.drawRect(r);
    Text(p, r.adjusted(8, 8, -8, -8), name + "\n" + years, int(r.height() * 0.22),
         QColor(235, 215, 150), true);
  } else {
    Stone(p, QPointF(w / 2, h * 0.80), w * 0.56, h * 0.56, granite);
    const QRectF r(w * 0.26, h * 0.36, w * 0.48, h * 0.34);
    Text(p, r, name + "\n" + years, int(w * 0.06), QColor(235, 235, 238), true);
  }
}

// draw paints the whole picture for the given size; main makes the image and the painter and saves
// the result under name.
struct Picture {
  const char* name;
  QSize size;
  std::function<void(QPainter&, const QSize&)> draw;
};

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count is a usage error, exit status 2, which is distinct from the 1 returned
  // when a picture fails to save.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  // Without a platform choice Qt would look for a display; offscreen lets it run headless, while a
  // value already set by the user is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A QGuiApplication must exist before fonts are made or text is painted.
  QGuiApplication app(argc, argv);
  const QString dir = QString::fromLocal8Bit(argv[1]);

  const std::vector<Picture> pictures = {
      {"sample.jpg", {1024, 640}, Background},
      {"wchpik1.jpg", {480, 360}, Chapel},
      {"L101.jpg",
       {640, 480},
       [](QPainter& p, const QSize& s) { LotPhoto(p, s, "HARTWELL", 101); }},
      {"L102.jpg", {640, 480}, [](QPainter& p, const QSize& s) { LotPhoto(p, s, "OSGOOD", 102); }},
      {"OBT102-4.jpg",
       {480, 640},
       [](QPainter& p, const QSize& s) { Obituary(p, s, "Harold Osgood", "1919 - 1961", 1024); }},
      {"OBT102-5.jpg",
       {480, 640},
       [](QPainter& p, const QSize& s) { Obituary(p, s, "Margaret Osgood", "1921 - 2004", 1025); }},
      {"OBT102-6.jpg",
       {480, 640},
       [](QPainter& p, const QSize& s) { Obituary(p, s, "Walter Osgood", "1946 - 2015", 1026); }},
      {"MRK101-3-1.jpg",
       {480, 640},
       [](QPainter& p, const QSize& s) {
         MarkerPhoto(p, s, "THOMAS HARTWELL", "1927 - 1990", true, 1013);
       }},
      {"MRK101-4-1.jpg",
       {480, 640},
       [](QPainter& p, const QSize& s) {
         MarkerPhoto(p, s, "RUTH HARTWELL", "1929 - 2011", false, 1014);
       }},
      {"MRK103-1-1.jpg",
       {480, 640},
       [](QPainter& p, const QSize& s) {
         MarkerPhoto(p, s, "WALTER PRUITT", "1930 - 1987", false, 1031);
       }},
  };

  int failed = 0;
  for (const Picture& pic : pictures) {
    // RGB32 has no alpha, which suits JPEG; the white fill gives defined pixels under anything a
    // draw function leaves uncovered.
    QImage img(pic.size, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      pic.draw(p, pic.size);
    }
    const QString path = dir + "/" + pic.name;
    // Saves at JPEG quality 85; a failure is reported and counted, and the remaining pictures are
    // still written.
    if (!img.save(path, "JPG", 85)) {
      std::fprintf(stderr, "make_sample_pictures: cannot write %s\n",
                   path.toLocal8Bit().constData());
      ++failed;
    }
  }
  // Any failed picture makes the exit status 1.
  return failed ? 1 : 0;
}
