/*
 * Paints the picture itself while the label is disabled, so it is not greyed; an enabled or empty
 * label paints as a QLabel does. A scaled picture is stretched to the contents, ignoring aspect,
 * and cached by size and picture key.
 */
#include "mainwindow/picturebox.h"

#include <QPainter>
#include <QStyle>

namespace mainwindow {

void PictureBox::paintEvent(QPaintEvent* e) {
  const QPixmap picture = pixmap();
  if (isEnabled() || picture.isNull()) {
    QLabel::paintEvent(e);
    return;
  }
  QPainter p(this);
  const QRect r = contentsRect();
  if (hasScaledContents()) {
    if (scaled_.size() != r.size() || scaledFrom_ != picture.cacheKey()) {
      scaled_ = picture.scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      scaledFrom_ = picture.cacheKey();
    }
    p.drawPixmap(r.topLeft(), scaled_);
    return;
  }
  p.drawPixmap(QStyle::alignedRect(layoutDirection(), alignment(), picture.size(), r), picture);
}

}  // namespace mainwindow
