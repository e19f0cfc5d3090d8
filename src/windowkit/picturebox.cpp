/*
 * Paints a disabled label's picture itself, unchanged rather than greyed, and draws the picture
 * shown for a missing file.
 */
#include "windowkit/picturebox.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <QStyle>

namespace windowkit {

void PictureBox::paintEvent(QPaintEvent* e) {
  const QPixmap picture = pixmap();
  if (isEnabled() || picture.isNull()) {
    QLabel::paintEvent(e);
    return;
  }
  QPainter p(this);
  const QRect r = contentsRect();
  if (hasScaledContents()) {
    // Rescales only when the contents size or the pixmap (by its cache key) changes, so repeated
    // repaints reuse scaled_.
    if (scaled_.size() != r.size() || scaledFrom_ != picture.cacheKey()) {
      scaled_ = picture.scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      scaledFrom_ = picture.cacheKey();
    }
    p.drawPixmap(r.topLeft(), scaled_);
    return;
  }
  p.drawPixmap(QStyle::alignedRect(layoutDirection(), alignment(), picture.size(), r), picture);
}

}  // namespace windowkit

namespace windowkit {

QImage NotAvailablePicture(QSize size, const QFont& font) {
  // A size below 1x1 grows to 1x1; the text is a fifth of the height high, on the second and third
  // lines.
  QImage img(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  QFont f = font;
  f.setPixelSize(std::max(1, img.height() / 5));
  p.setFont(f);
  const int line = QFontMetrics(f).height();
  p.drawText(0, 2 * line, "   Pic Not");
  p.drawText(0, 3 * line, "  Available");
  return img;
}

}  // namespace windowkit
